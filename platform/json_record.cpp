#include "platform/json_record.h"

#include <nlohmann/json.hpp>

#include "platform/value_codec.h"
#include "platform/reflect.h"

namespace mk {

std::string RecordToJson(const TypeInfo& type, const void* record) {
    nlohmann::ordered_json obj = nlohmann::ordered_json::object();
    void* fields = const_cast<void*>(record);  // the accessors take a mutable record; this only reads
    for (const auto& f : type.fields) obj[f.name] = EncodeValue(*f.type, f.access(fields));
    // A string field may hold bytes that are not UTF-8; they become U+FFFD rather than abort.
    return obj.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool RecordFromJson(const TypeInfo& type, void* record, const std::string& text, std::string& error) {
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    if (!j.is_object()) {
        error = "expects a JSON object";
        return false;
    }
    // A stored record is all or nothing: the first problem says why it cannot be read. Keys
    // that name no field are left alone, so records written by a newer version still read.
    bool failed = false;
    ValueDecoder decoder;
    decoder.unknownFieldsAreProblems = false;
    decoder.problem = [&](const DecodeProblem& p) {
        if (!failed) error = p.at.path + " expects " + p.expected;
        failed = true;
    };
    for (const auto& f : type.fields) {
        auto it = j.find(f.name);
        if (it != j.end() && !decoder.Decode(*f.type, f.access(record), *it, f.name)) return false;
    }
    return true;
}

}  // namespace mk
