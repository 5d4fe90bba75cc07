/*
 * Keeps a per-thread chain of open protected blocks and turns raises into C++ exceptions that
 * unwind to them. Each frame links to the one outside it, so frames must close in reverse order of
 * opening. The query calls see only the innermost frame, and error codes are split here into
 * number and package.
 */
#include "platform/core/error.h"

namespace velto {

namespace {

thread_local ErrorFrame* current_frame = nullptr;

struct PackageName
{
    Package package;
    std::string_view name;
};

constexpr PackageName package_names[] = {
    {Package::local_os, "Local OS"},
    {Package::general, "Fq2 General"},
    {Package::check, "Check Package"},
    {Package::ports, "ZizOruzo Package"},
    {Package::file_index, "File Index Package"},
    {Package::file_access, "File Access Package"},
    {Package::small_db, "Small DB Package"},
    {Package::network, "Network Layer Package"},
    {Package::ide, "ZIde Package"},
    {Package::lock_manager, "Lock Manager Package"},
    {Package::thread, "Thread Package"},
};

} // namespace

std::string_view package_name(uint32_t package_bits)
{
    for (const PackageName& entry : package_names)
        if (static_cast<uint32_t>(entry.package) == package_bits)
            return entry.name;
    return {};
}

int32_t SHDecodeError(Result code, int32_t* number, uint32_t* package, char* name)
{
    int32_t decoded = code;
    uint32_t bits = 0;
    if (code < 0) {
        // Setting the package bits again restores the small negative number: GEN_ERR_NOT_FOUND is
        // 0xFF7FFFFF, which gives -1 with package 0x7F000000.
        decoded = static_cast<int32_t>(static_cast<uint32_t>(code) | package_mask);
        bits = static_cast<uint32_t>(code) & package_mask;
    }
    if (number)
        *number = decoded;
    if (package)
        *package = bits;
    if (name) {
        std::string_view text = code < 0 ? package_name(bits) : std::string_view{};
        // copy writes no terminator, hence the next line. The longest name in the table takes 21
        // characters and its NUL.
        text.copy(name, text.size());
        name[text.size()] = '\0';
    }
    return decoded;
}

ErrorFrame::ErrorFrame(int32_t id) : outer_(current_frame), id_(id)
{
    current_frame = this;
}

ErrorFrame::~ErrorFrame()
{
    current_frame = outer_;
}

void ErrorFrame::reraise() const
{
    throw RaisedError(code_, value_);
}

void ErrorFrame::retry()
{
    // The frame's address travels along, so inner blocks pass the request outward until the
    // matching run() repeats its block.
    throw RetryRequest{this};
}

void SHRaiseError(Result code, Param value)
{
    throw RaisedError(code, value);
}

void SHRaiseFatal(Result code, Param value)
{
    // FatalError is not a RaisedError, so run() does not catch it, though frames still close
    // during unwinding.
    throw FatalError(code, value);
}

int32_t SHWasErrorRaised()
{
    return current_frame && current_frame->was_raised() ? 1 : 0;
}

Result SHGetRaisedError()
{
    // Zero means either no open frame or nothing raised in it; a newly opened inner frame hides
    // the outer one's error.
    return current_frame ? current_frame->raised_error() : Result{0};
}

Param SHGetRaisedValue()
{
    return current_frame ? current_frame->raised_value() : 0;
}

int32_t SHGetTryId()
{
    return current_frame ? current_frame->id() : 0;
}

} // namespace velto
