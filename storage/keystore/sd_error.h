#pragma once
// Results of the key store and the id tables.

#include "platform/core/error.h"

namespace velto {

inline constexpr Result SD_ERR_NOT_DIRECTORY = package_error(Package::small_db, -1);
inline constexpr Result SD_ERR_NO_NODE = package_error(Package::small_db, -2);
inline constexpr Result SD_ERR_NOT_LOCKED = package_error(Package::small_db, -3);
inline constexpr Result SD_ERR_NODE_LOCKED = package_error(Package::small_db, -4);
inline constexpr Result SD_ERR_NOT_KEY_LIST = package_error(Package::small_db, -5);
inline constexpr Result SD_ERR_BAD_PATH = package_error(Package::small_db, -6);

} // namespace velto
