// What layout expressions read and write: the engine's registers and slots,
// the record index variables, and the fields of the layout's sections.
//
// An operand names either a variable, by a tag that begins with two
// underscores, or a field: the call's id is then the section (0 the one being
// printed, else a tag or position) and its arguments the field's path.

#include "storage/evaluator/evaluator.h"
#include "ui/report/job.h"

namespace velto {

using namespace report;

namespace {

constexpr uint16_t decimal_type = static_cast<uint16_t>(FieldType::decimal);
constexpr uint16_t integer_type = static_cast<uint16_t>(FieldType::integer);
constexpr uint16_t text_type = static_cast<uint16_t>(FieldType::text);

struct Variable
{
    FieldRef ref;
    bool writable = true;
    int64_t fixed = 0; // read-only values
    bool is_fixed = false;
};

bool is_variable(Tag name)
{
    std::array<char, 4> c = name.chars();
    return c[0] == '_' && c[1] == '_';
}

std::optional<size_t> digit(char c, char highest)
{
    return c >= '0' && c <= highest ? std::optional(static_cast<size_t>(c - '0')) : std::nullopt;
}

Variable variable(Tag name)
{
    Engine& e = engine();
    std::array<char, 4> c = name.chars();
    auto ref = [](void* data, uint32_t size, uint16_t type) {
        return FieldRef{static_cast<uint8_t*>(data), size, type};
    };
    if (c[2] == 'G' && digit(c[3], '9'))
        return {ref(e.job_registers[*digit(c[3], '9')].data(), 8, decimal_type)};
    if (c[2] == 'P' && digit(c[3], '9'))
        return {ref(e.page_registers[*digit(c[3], '9')].data(), 8, decimal_type)};
    if (c[2] == 'S' && digit(c[3], '3')) {
        std::string& slot = e.text_slots[*digit(c[3], '3')];
        slot.resize(150, ' ');
        return {ref(slot.data(), 150, text_type)};
    }
    if (name == Tag("__RC"))
        return {ref(&e.rc, 4, integer_type)};
    if (name == Tag("__CS"))
        return {ref(&e.spacing, 4, integer_type)};
    if (c[2] == '_' && c[3] >= 'A' && c[3] <= 'H')
        return {{}, false, RLGetIndexVar(c[3]), true};
    return {{}, false, -1, true};
}

CellType cell_type_of(uint16_t type_word)
{
    FieldType type = field_type_of(type_word);
    if (type == FieldType::decimal)
        return CellType::decimal;
    return is_binary_type(type_word) ? CellType::integer : CellType::text;
}

// The field a path names in a section, or nullopt (a missing section reads as 0).
std::optional<FieldRef> field_of(ReportJob& job, int32_t section, std::span<const uint32_t> path)
{
    ReportSection* s = section == 0 ? job.section : find_section(job, section);
    if (!s || path.empty())
        return std::nullopt;
    FieldDesc desc;
    RecordImage record = s->record();
    if (failed(RLFindFieldPath(record, path, &desc)) || desc.offset + desc.size > s->data.size())
        return std::nullopt;
    return FieldRef{s->data.data() + desc.offset, desc.size, desc.type_word};
}

void push_ref(const FieldRef& ref)
{
    (void)EVPushField(ref, cell_type_of(ref.type_word));
}

void fetch(ReportJob& job, int32_t id, std::span<const uint32_t> path)
{
    Tag name(static_cast<uint32_t>(id));
    if (is_variable(name)) {
        Variable v = variable(name);
        if (v.is_fixed)
            (void)EVPushInt(v.fixed);
        else
            push_ref(v.ref);
        return;
    }
    std::optional<FieldRef> field = field_of(job, id, path);
    if (field)
        push_ref(*field);
    else
        (void)EVPushInt(0);
}

void store(ReportJob& job, int32_t id, std::span<const uint32_t> path)
{
    Tag name(static_cast<uint32_t>(id));
    if (is_variable(name)) {
        Variable v = variable(name);
        if (v.writable)
            (void)EVStoreTopInField(v.ref);
        return;
    }
    if (std::optional<FieldRef> field = field_of(job, id, path))
        (void)EVStoreTopInField(*field);
}

std::span<const uint32_t> path_of(const EVCallDescriptor& call)
{
    auto* words = reinterpret_cast<const uint32_t*>(call.arguments.data());
    return {words, static_cast<size_t>(std::clamp(call.count, 0, 7))};
}

void callback(int32_t event, Param argument, Param user)
{
    ReportJob& job = *reinterpret_cast<ReportJob*>(user);
    if (event == ev_host_operand) {
        // A bare id: a variable, or a field of the section being printed.
        uint32_t key = static_cast<uint32_t>(argument);
        fetch(job, is_variable(Tag(key)) ? static_cast<int32_t>(key) : 0, std::span(&key, 1));
        return;
    }
    if (event != ev_host_function_operand && event != ev_host_procedure)
        return;
    const auto& call = *reinterpret_cast<const EVCallDescriptor*>(argument);
    if (event == ev_host_function_operand)
        fetch(job, call.id, path_of(call));
    else
        store(job, call.id, path_of(call));
}

} // namespace

namespace report {

void run_expression(ReportJob& job, std::span<const uint8_t> code)
{
    if (code.empty())
        return;
    EVCell result;
    remember_error(EVRunExpression(code, &result, callback, param_of(&job)));
}

} // namespace report

} // namespace velto
