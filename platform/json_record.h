#pragma once
// The JSON serializer for plain records: compact text (no whitespace) from a record's
// reflected fields, in their declared order, and back.
#include <optional>
#include <string>

#include "platform/reflect.h"

namespace mk {

std::string RecordToJson(const TypeInfo& type, const void* record);
// Fills `record` from `text`; on failure returns false and describes why in `error`.
bool RecordFromJson(const TypeInfo& type, void* record, const std::string& text, std::string& error);

template <class T>
std::string ToJson(const T& record) {
    return RecordToJson(detail::EnsureRecord<T>(), &record);
}
template <class T>
bool FromJson(const std::string& text, T& record, std::string& error) {
    return RecordFromJson(detail::EnsureRecord<T>(), &record, text, error);
}

}  // namespace mk
