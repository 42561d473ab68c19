/*
 * Builds JSON in a text buffer, placing separators and indentation itself and leaving reals, whole
 * trees and strings that need escaping to nlohmann's serializer, which appends to the same buffer.
 * beforeValue settles what precedes a value, and afterValue passes a full buffer to the Writer, if
 * there is one. Each begin needs its matching end, and in an object a key must precede each value.
 * JsonRowSink uses this to write a table as an array of objects.
 */
#include "output/json_writer.hpp"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

namespace varnelix {

namespace {
using Json = nlohmann::ordered_json;
// Text past this much is handed on to the file.
constexpr std::size_t kHandOnBytes = std::size_t{1} << 16;
}  // namespace

// The serializer of dump itself, writing into the text, and one value of
// each scalar kind that it is handed in turn: no scalar costs a tree.
struct JsonWriter::Scalars {
    // The adapter keeps a reference to this string, so it must remain the same object for as long
    // as the serializer lives.
    explicit Scalars(std::string& text)
        : serializer(nlohmann::detail::output_adapter<char, std::string>(text), '\t',
                     nlohmann::detail::error_handler_t::replace) {}
    nlohmann::detail::serializer<Json> serializer;
    Json text = Json::string_t();
    Json integer = Json::number_integer_t(0);
    Json real = Json::number_float_t(0);
};

JsonWriter::JsonWriter(Writer& out, Layout layout) : JsonWriter(layout) { out_ = &out; }

JsonWriter::JsonWriter(Layout layout)
    : indented_(layout == Layout::kIndented), scalars_(std::make_unique<Scalars>(text_)) {}

// Defined here because unique_ptr needs the complete Scalars to destroy it.
JsonWriter::~JsonWriter() = default;

void JsonWriter::beforeValue() {
    // key() has already placed the comma and the line break, so its value follows directly.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (levels_.empty()) return;
    // The first member gets no comma. A second one at depth 1, indented, is preceded by a comma, a
    // newline and one tab.
    if (levels_.back().members++ > 0) text_ += ',';
    if (indented_) {
        text_ += '\n';
        text_.append(levels_.size(), '\t');
    }
}

void JsonWriter::afterValue() {
    if (out_ && text_.size() >= kHandOnBytes) flush();
}

JsonWriter& JsonWriter::beginObject() {
    beforeValue();
    text_ += '{';
    levels_.push_back({true, 0});
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    beforeValue();
    text_ += '[';
    levels_.push_back({false, 0});
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    const Level level = levels_.back();
    levels_.pop_back();
    // An empty object stays {}. The level is popped first, so the brace aligns with the line that
    // opened it.
    if (indented_ && level.members > 0) {
        text_ += '\n';
        text_.append(levels_.size(), '\t');
    }
    text_ += '}';
    afterValue();
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    const Level level = levels_.back();
    levels_.pop_back();
    if (indented_ && level.members > 0) {
        text_ += '\n';
        text_.append(levels_.size(), '\t');
    }
    text_ += ']';
    afterValue();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    beforeValue();
    quoted(name);
    text_ += indented_ ? ": " : ":";
    afterKey_ = true;
    return *this;
}

std::string JsonWriter::keyText(std::string_view name) {
    // A separate writer of the same layout, so that this one's buffer and levels stay untouched.
    JsonWriter w(indented_ ? Layout::kIndented : Layout::kCompact);
    w.quoted(name);
    return w.take() + (indented_ ? ": " : ":");
}

JsonWriter& JsonWriter::writtenKey(std::string_view text) {
    beforeValue();
    text_ += text;
    afterKey_ = true;
    return *this;
}

namespace {
// Text that dump writes as it is: printable ASCII but the quote and the
// backslash (without ensure_ascii, DEL too).
bool plainText(std::string_view v) {
    for (const char c : v) {
        // Unsigned, so that bytes from 0x80 up compare as large and not as negative.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7f || c == '"' || c == '\\') return false;
    }
    return true;
}
}  // namespace

void JsonWriter::quoted(std::string_view value) {
    if (plainText(value)) {
        text_ += '"';
        text_ += value;
        text_ += '"';
        return;
    }
    // One string node is reused for each such text and must stay a string, or get_ref throws.
    scalars_->text.get_ref<Json::string_t&>().assign(value);
    scalars_->serializer.dump(scalars_->text, false, false, 0);
}

JsonWriter& JsonWriter::text(std::string_view value) {
    beforeValue();
    quoted(value);
    afterValue();
    return *this;
}

JsonWriter& JsonWriter::integer(std::int64_t value) {
    beforeValue();
    // The longest int64 takes 20 characters, so to_chars cannot run out of room.
    char digits[24];  // dump's digits: a sign and the decimal digits
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    text_.append(digits, end);
    afterValue();
    return *this;
}

JsonWriter& JsonWriter::real(double value) {
    beforeValue();
    scalars_->real.get_ref<Json::number_float_t&>() = value;
    scalars_->serializer.dump(scalars_->real, false, false, 0);
    afterValue();
    return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
    beforeValue();
    text_ += value ? "true" : "false";
    afterValue();
    return *this;
}

JsonWriter& JsonWriter::null() {
    beforeValue();
    text_ += "null";
    afterValue();
    return *this;
}

JsonWriter& JsonWriter::value(const Json& value) {
    beforeValue();
    // The open levels are passed as the starting indent: at depth 1 the value's members get two
    // tabs and its closing brace one.
    scalars_->serializer.dump(value, indented_, false, indented_ ? 1 : 0, static_cast<unsigned>(levels_.size()));
    afterValue();
    return *this;
}

void JsonWriter::flush() {
    if (!out_ || text_.empty()) return;
    out_->text(text_);
    // Cleared, not replaced, since the serializer still writes to this string.
    text_.clear();
}

std::string JsonWriter::take() {
    std::string text = std::move(text_);
    // A moved-from string has unspecified contents; clearing it makes the buffer empty for
    // certain.
    text_.clear();
    return text;
}

void JsonRowSink::begin(std::span<const Column> columns) {
    // Only a view: the columns must outlive the rows, which look up their decimals here.
    columns_ = columns;
    rows_ = 0;
    keys_.clear();
    for (const Column& c : columns) keys_.push_back(out_.keyText(c.name));
    out_.beginArray();
}

void JsonRowSink::row(std::span<const Cell> cells) {
    out_.beginObject();
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const Cell& v = cells[c];
        // Cells match columns by position, so a row may not have more cells than begin() had
        // columns.
        out_.writtenKey(keys_[c]);
        switch (v.kind) {
            case Value::Kind::kMissing: out_.null(); break;
            case Value::Kind::kText: out_.text(v.text); break;
            case Value::Kind::kInteger: out_.integer(v.integer); break;
            // The number of the TSV's digits; none for a cell of asterisks.
            case Value::Kind::kReal: out_.real(roundedReal(v.real, columns_[c].decimals)); break;
        }
    }
    // Called while the row's object is still open and before the count goes up, so the first row
    // is 0.
    if (extra_) extra_(rows_, out_);
    ++rows_;
    out_.endObject();
}

void JsonRowSink::end() { out_.endArray(); }

}  // namespace varnelix
