/*
 * Reports both sizes under the tag "PAGE" and returns the refusal, so that a caller can report and
 * fail in one step.
 */
#include "app/shell/page_image.h"

#include "platform/core/report.h"

#include <string>

namespace velto {

Result short_page_image(size_t length, size_t wanted)
{
    std::string text =
        "a page or row of " + std::to_string(length) + " bytes taken for a type of " + std::to_string(wanted);
    (void)report_error(short_page_refused, Tag("PAGE"), text, 0);
    return short_page_refused;
}

} // namespace velto
