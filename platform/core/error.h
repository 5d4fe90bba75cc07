#pragma once
// Framework results: zero or positive is success, negative names the failing
// package (bits 23 to 30) and the error within it. Deep code may also abandon
// an operation by raising; the innermost open protected block receives it.

#include <cstdint>
#include <exception>
#include <string_view>

namespace velto {

// A class only so that no call can drop a result: it reads as the int32_t it holds (unset by default,
// like an int), and as each converts to the other, a ?: mixing the two names one: `ok ? Result{0} : code`.
class [[nodiscard]] Result
{
public:
    Result() = default;
    constexpr Result(int32_t code) : code_(code) {}
    constexpr operator int32_t() const { return code_; }

private:
    int32_t code_;
};
static_assert(sizeof(Result) == sizeof(int32_t));

// Returns from the enclosing function the result of the expression when it failed.
#define TRY(...)                                                                                             \
    do {                                                                                                     \
        if (::velto::Result try_result_ = (__VA_ARGS__); ::velto::failed(try_result_))                       \
            return try_result_;                                                                              \
    } while (false)

// A pointer-wide message or caller value; nothing that may hold a pointer is kept in 32 bits.
using Param = intptr_t;

// A pointer carried in a message or caller value, and taken back out: the one
// place where the two are cast into each other.
template <class T>
Param param_of(T* pointer)
{
    return reinterpret_cast<Param>(pointer);
}
template <class T>
T* pointer_of(Param param)
{
    return reinterpret_cast<T*>(param);
}

enum class Package : uint32_t
{
    local_os = 0x7F800000,
    general = 0x7F000000,
    check = 0x7E800000,
    ports = 0x7E000000,
    file_index = 0x7D800000,
    file_access = 0x7D000000,
    small_db = 0x7C800000,
    network = 0x7C000000,
    ide = 0x7B800000,
    lock_manager = 0x7B000000,
    thread = 0x7A800000,
};

inline constexpr uint32_t package_mask = 0x7F800000;

// A state the program's own code can never reach: reported as fatal.
inline constexpr Result impossible_state = -666;

// Error `number` (a small negative integer) of `package`.
constexpr Result package_error(Package package, int32_t number)
{
    return static_cast<Result>((static_cast<uint32_t>(number) & ~package_mask) |
                               static_cast<uint32_t>(package));
}

constexpr Result general_error(int32_t number)
{
    return package_error(Package::general, number);
}

[[nodiscard]] constexpr bool failed(Result result)
{
    return result < 0;
}
[[nodiscard]] constexpr bool succeeded(Result result)
{
    return result >= 0;
}

inline constexpr Result GEN_ERR_NOT_FOUND = general_error(-1);
inline constexpr Result GEN_ERR_NO_MEMORY = general_error(-2);
inline constexpr Result GEN_ERR_OUT_OF_RANGE = general_error(-3);
inline constexpr Result GEN_ERR_BAD_PARAM = general_error(-4);
inline constexpr Result GEN_ERR_BAD_PATTERN = general_error(-5);
inline constexpr Result GEN_ERR_NULL_POINTER = general_error(-6);
inline constexpr Result GEN_ERR_CANCELLED = general_error(-7);
inline constexpr Result GEN_ERR_DAMAGED = general_error(-8);
inline constexpr Result GEN_ERR_NOT_READY = general_error(-9);
inline constexpr Result GEN_ERR_DUPLICATE = general_error(-10);
inline constexpr Result GEN_ERR_BAD_POSITION = general_error(-11);
inline constexpr Result GEN_ERR_IN_USE = general_error(-12);
inline constexpr Result GEN_ERR_NO_FREE_SLOT = general_error(-13);
inline constexpr Result GEN_ERR_BUSY = general_error(-14);
inline constexpr Result GEN_ERR_INVALID_REQUEST = general_error(-15);
inline constexpr Result GEN_ERR_ID_IN_USE = general_error(-16);
inline constexpr Result GEN_ERR_INCOMPLETE = general_error(-17);
inline constexpr Result GEN_ERR_BUFFER_TOO_SMALL = general_error(-18);
inline constexpr Result GEN_ERR_STOPPED = general_error(-19);
inline constexpr Result GEN_ERR_BEFORE_START = general_error(-20);
inline constexpr Result GEN_ERR_PAST_END = general_error(-21);
inline constexpr Result GEN_ERR_BAD_FORMAT = general_error(-22);
inline constexpr Result GEN_ERR_NOT_OPEN = general_error(-24);
inline constexpr Result GEN_ERR_BROKEN_CHAIN = general_error(-25);
inline constexpr Result GEN_ERR_TOO_LONG = general_error(-26);
inline constexpr Result GEN_ERR_UNSUPPORTED = general_error(-27);
inline constexpr Result GEN_ERR_BAD_SIGNATURE = general_error(-28);
inline constexpr Result GEN_ERR_BAD_CHECKSUM = general_error(-29);
inline constexpr Result GEN_ERR_NOT_INITIALISED = general_error(-30);
inline constexpr Result GEN_ERR_BAD_VERSION = general_error(-31);
inline constexpr Result GEN_ERR_NOT_CONNECTED = general_error(-33);

// The package's name as error reports show it; empty for bits no package owns.
std::string_view package_name(uint32_t package_bits);

// Splits a code into its error number and package. Each out argument may be null;
// `name` receives the package name and a NUL (it must hold 32 bytes).
// Returns the number; a code of zero or above comes back unchanged with package 0.
int32_t SHDecodeError(Result code, int32_t* number, uint32_t* package, char* name);

// ---- Recovery frames -------------------------------------------------------

// What a raise carries to the protected block that catches it.
struct RaisedError : std::exception
{
    Result code;
    Param value;
    RaisedError(Result code_, Param value_) : code(code_), value(value_) {}
    const char* what() const noexcept override { return "velto raised error"; }
};

// A fatal raise passes every protected block and reaches the program's top level.
struct FatalError : std::exception
{
    Result code;
    Param value;
    FatalError(Result code_, Param value_) : code(code_), value(value_) {}
    const char* what() const noexcept override { return "velto fatal error"; }
};

// One protected block. Frames nest per thread; constructing one opens it
// (SHEnterTry), destroying it restores the outer frame (SHLeaveTry) on every path.
//
//     ErrorFrame frame('OPEN');
//     if (!frame.run([&] { open_everything(); }))
//         return report_error(frame.raised_error());
class ErrorFrame
{
public:
    explicit ErrorFrame(int32_t id);
    ~ErrorFrame();
    ErrorFrame(const ErrorFrame&) = delete;
    ErrorFrame& operator=(const ErrorFrame&) = delete;

    // Runs the block; false when it raised. A retry asked from inside reruns it.
    template <typename Block>
    bool run(Block&& block)
    {
        for (;;) {
            try {
                block();
                return true;
            } catch (const RetryRequest& retry) {
                if (retry.frame != this)
                    throw;
                ++state_;
            } catch (const RaisedError& error) {
                raised_ = true;
                code_ = error.code;
                value_ = error.value;
                return false;
            }
        }
    }

    [[nodiscard]] bool was_raised() const { return raised_; }
    [[nodiscard]] Result raised_error() const { return code_; }
    [[nodiscard]] Param raised_value() const { return value_; }
    [[nodiscard]] int32_t id() const { return id_; }
    // 1 on the first run, one more for each retry.
    [[nodiscard]] int32_t state() const { return state_; }

    // Passes the caught error, code and value unchanged, to the enclosing block.
    [[noreturn]] void reraise() const;
    // Runs the protected block again; call it from inside the block.
    [[noreturn]] void retry();

private:
    struct RetryRequest
    {
        ErrorFrame* frame;
    };
    ErrorFrame* outer_;
    int32_t id_;
    int32_t state_ = 1;
    bool raised_ = false;
    Result code_ = 0;
    Param value_ = 0;
};

[[noreturn]] void SHRaiseError(Result code, Param value);
[[noreturn]] void SHRaiseFatal(Result code, Param value);
inline void SHReraiseError(const ErrorFrame& frame)
{
    frame.reraise();
}
inline void SHRetryTry(ErrorFrame& frame)
{
    frame.retry();
}

// Questions about the innermost open frame of this thread (0 when none is open).
int32_t SHWasErrorRaised();
Result SHGetRaisedError();
Param SHGetRaisedValue();
int32_t SHGetTryId();

} // namespace velto
