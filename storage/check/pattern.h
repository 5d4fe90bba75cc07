#pragma once
// Regular expressions of the field checks, in the matcher syntax of character
// classes and intervals ("-?[0-9]*", "[0-9]\{2\}"). They compile and run under
// the C locale, whatever locale the windowing layer has set, so that ranges
// such as "[ -~]" mean bytes. Compiled patterns are cached by their text.

#include "platform/core/error.h"

#include <memory>
#include <string_view>

namespace velto {

class CompiledPattern
{
public:
    CompiledPattern();
    ~CompiledPattern();
    CompiledPattern(const CompiledPattern&) = delete;
    CompiledPattern& operator=(const CompiledPattern&) = delete;

    bool compiled() const { return compiled_; }
    // The length of the longest match that starts at the first character, or -1.
    int match_at_start(std::string_view text) const;
    // True when the pattern matches anywhere in the text.
    bool search(std::string_view text) const;

private:
    friend Result CKCompilePattern(CompiledPattern& pattern, std::string_view text);
    friend void CKFreePattern(CompiledPattern& pattern);
    struct Regex;
    std::unique_ptr<Regex> regex_;
    bool compiled_ = false;
};

// GEN_ERR_BAD_PATTERN, leaving nothing allocated, when the pattern does not compile.
[[nodiscard]] Result CKCompilePattern(CompiledPattern& pattern, std::string_view text);
void CKFreePattern(CompiledPattern& pattern);

// The cached compilation of a pattern; null when it does not compile.
const CompiledPattern* cached_pattern(std::string_view text);

} // namespace velto
