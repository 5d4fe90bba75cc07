#include "storage/check/pattern.h"

#include <locale.h>
#include <map>
#include <mutex>
#include <regex.h>
#include <string>

namespace velto {

namespace {

// Makes the C locale current for this thread for one scope.
class CLocaleScope
{
public:
    CLocaleScope() : previous_(uselocale(c_locale())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    static locale_t c_locale()
    {
        static locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
        return locale;
    }
    locale_t previous_;
};

// One past the "]" that closes the bracket expression opening at `open`.
size_t bracket_end(std::string_view p, size_t open)
{
    size_t i = open + 1;
    if (i < p.size() && p[i] == '^')
        ++i;
    if (i < p.size() && p[i] == ']')
        ++i;
    while (i < p.size() && p[i] != ']') {
        bool named =
            p[i] == '[' && i + 1 < p.size() && (p[i + 1] == ':' || p[i + 1] == '.' || p[i + 1] == '=');
        if (!named) {
            ++i;
            continue;
        }
        size_t close = p.find(std::string{p[i + 1], ']'}, i + 2);
        if (close == std::string_view::npos)
            return p.size();
        i = close + 2;
    }
    return i < p.size() ? i + 1 : p.size();
}

// The C library's basic syntax spells "?" and "+" as "\?" and "\+"; ours has
// them plain and their escaped forms literal, like the rest of its grouping.
std::string to_basic_syntax(std::string_view pattern)
{
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '[') {
            size_t stop = bracket_end(pattern, i);
            out.append(pattern.substr(i, stop - i));
            i = stop - 1;
        } else if (c == '?' || c == '+') {
            out += '\\';
            out += c;
        } else if (c == '\\' && i + 1 < pattern.size()) {
            char next = pattern[++i];
            if (next != '?' && next != '+')
                out += '\\';
            out += next;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

struct CompiledPattern::Regex
{
    regex_t compiled;
};

CompiledPattern::CompiledPattern() = default;

CompiledPattern::~CompiledPattern()
{
    CKFreePattern(*this);
}

namespace {

// The leftmost longest match in the whole of `text`, NULs included. The copy is
// NUL-terminated for the tools that read the subject as a C string.
bool execute(const regex_t& regex, std::string_view text, regmatch_t& match)
{
    std::string subject(text);
    match = {0, static_cast<regoff_t>(subject.size())};
    CLocaleScope locale;
    return regexec(&regex, subject.c_str(), 1, &match, REG_STARTEND) == 0;
}

} // namespace

int CompiledPattern::match_at_start(std::string_view text) const
{
    regmatch_t match;
    if (!compiled_ || !execute(regex_->compiled, text, match) || match.rm_so != 0)
        return -1;
    return static_cast<int>(match.rm_eo);
}

bool CompiledPattern::search(std::string_view text) const
{
    regmatch_t match;
    return compiled_ && execute(regex_->compiled, text, match);
}

Result CKCompilePattern(CompiledPattern& pattern, std::string_view text)
{
    CKFreePattern(pattern);
    auto regex = std::make_unique<CompiledPattern::Regex>();
    CLocaleScope locale;
    if (regcomp(&regex->compiled, to_basic_syntax(text).c_str(), 0) != 0)
        return GEN_ERR_BAD_PATTERN;
    pattern.regex_ = std::move(regex);
    pattern.compiled_ = true;
    return 0;
}

void CKFreePattern(CompiledPattern& pattern)
{
    if (pattern.compiled_)
        regfree(&pattern.regex_->compiled);
    pattern.regex_.reset();
    pattern.compiled_ = false;
}

const CompiledPattern* cached_pattern(std::string_view text)
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<CompiledPattern>, std::less<>> cache;
    std::lock_guard lock(mutex);
    auto found = cache.find(text);
    if (found == cache.end()) {
        auto pattern = std::make_unique<CompiledPattern>();
        (void)CKCompilePattern(*pattern, text);
        found = cache.emplace(std::string(text), std::move(pattern)).first;
    }
    return found->second->compiled() ? found->second.get() : nullptr;
}

} // namespace velto
