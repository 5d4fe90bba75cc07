#pragma once
// Where a stackless coroutine goes on. A routine that must wait saves a point
// of its own in its slot and returns; its next call switches on the slot and
// continues there. A cleared slot starts the routine from the top.
//
//     Result step(Reader& reader)
//     {
//         switch (reader.resume.point) {
//         case resume_start:
//             send_request(reader);
//             return UTSaveResumePoint(&reader.resume, waiting_for_answer);
//         case waiting_for_answer:
//             if (!answer_arrived(reader))
//                 return waiting_for_answer;
//             ...
//         }
//     }

#include <cstdint>

namespace velto {

using ResumePoint = int32_t;
inline constexpr ResumePoint resume_start = 0;

struct ResumeSlot
{
    ResumePoint point = resume_start;
};

// Stores the point in the slot and answers it.
constexpr ResumePoint UTSaveResumePoint(ResumeSlot* slot, ResumePoint point)
{
    slot->point = point;
    return point;
}

} // namespace velto
