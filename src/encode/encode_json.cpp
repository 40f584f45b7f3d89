#include "encode_json.h"

#include <nlohmann/json.hpp>

#include "characters.h"
#include "questions.h"

namespace {

// Objects keep their keys in the order they were set: the fields in the questions' order.
using Json = nlohmann::ordered_json;

// Where a mail came from: its line, or the argument that rejected it; `number` 0 for a mail made of
// the arguments, which are all of them.
Json placed(Place place, long number, bool valid) {
  Json object = {{"place", place == Place::Line ? "line" : "argument"}};
  if (number > 0) object["number"] = number;
  object["valid"] = valid;
  return object;
}

std::string line(const Json& object) {
  // The strings are UTF-8 (the input only through SafeText); a byte that were not would be replaced
  // rather than thrown on.
  return object.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace

bool isJsonLine(std::string_view line) {
  for (char c : line)
    if (!characters::isAsciiSpace(static_cast<unsigned char>(c))) return c == '{';
  return false;
}

bool jsonObjectWords(std::string_view line, std::vector<std::string>& words) {
  using Event = Json::parse_event_t;
  words.clear();
  // The parser hands over each member's name, then its value once read whole: a scalar as a value at
  // depth 1, an array or object as the end of one there. The object the parser builds is not used, so
  // a repeated name is seen each time it is written.
  const auto member = [&words](int depth, Event event, Json& parsed) {
    if (depth != 1) return true;
    if (event == Event::key) {
      words.push_back(parsed.get<std::string>() + "=");
    } else if ((event == Event::value || event == Event::array_end || event == Event::object_end) && !words.empty()) {
      words.back() += parsed.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    return true;
  };
  const Json object = Json::parse(line.begin(), line.end(), member, /*allow_exceptions=*/false);
  return !object.is_discarded() && object.is_object();
}

std::string madeMailJson(Place place, long number, const MailRecord& record, std::string_view code) {
  Json fields = Json::object();
  for (const Question& q : Questions) fields[std::string(q.name)] = record.getField(q.field);
  Json object = placed(place, number, true);
  object["code"] = code;
  object["fields"] = std::move(fields);
  return line(object);
}

std::string rejectedMailJson(Place place, long number, std::string_view reason, std::string_view message) {
  Json object = placed(place, number, false);
  object["reason"] = reason;
  object["message"] = message;
  return line(object);
}
