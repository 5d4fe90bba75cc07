#pragma once
// "Compensi a Terzi": the card of fees and of the payments of the tax withheld on them.

namespace velto {

void register_fee_card();

} // namespace velto
