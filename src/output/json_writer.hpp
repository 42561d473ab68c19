#pragma once
// JSON written as it is made, byte for byte as nlohmann's dump lays out the
// same document (a tab per level, or compact), so that a table's rows reach
// the file one by one rather than as a tree of the whole document.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/tables.hpp"
#include "text/writer.hpp"

namespace varnelix {

class JsonWriter {
public:
    // A tab per level, as the JSON file; or compact, as the pages' data.
    enum class Layout : std::uint8_t { kIndented, kCompact };

    // To a file, handed on as the text grows.
    JsonWriter(Writer& out, Layout layout);
    // To a text, taken whole.
    explicit JsonWriter(Layout layout);
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;
    ~JsonWriter();

    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    // The next member's name, in an object.
    JsonWriter& key(std::string_view name);
    // A name as key() writes it, made once for the many rows that repeat it,
    // and written so.
    std::string keyText(std::string_view name);
    JsonWriter& writtenKey(std::string_view text);
    // Bytes that are not UTF-8 become U+FFFD, as dump's replacing handler does.
    JsonWriter& text(std::string_view value);
    JsonWriter& integer(std::int64_t value);
    JsonWriter& real(double value);  // null when not finite
    JsonWriter& boolean(bool value);
    JsonWriter& null();
    // A whole value, laid out at this depth as dump lays it out.
    JsonWriter& value(const nlohmann::ordered_json& value);

    // Hands on what is buffered (to a file).
    void flush();
    // The text so far (to a text).
    std::string take();

private:
    struct Scalars;
    void beforeValue();
    void afterValue();
    void quoted(std::string_view value);  // a string as dump writes it

    Writer* out_ = nullptr;
    bool indented_ = true;
    std::string text_;
    struct Level {
        bool object = false;
        std::size_t members = 0;
    };
    std::vector<Level> levels_;
    bool afterKey_ = false;
    std::unique_ptr<Scalars> scalars_;  // nlohmann's own serializer, so every scalar is dump's
};

// A table as a JSON array of row objects, keyed by column name, written as
// the rows come (its key is the caller's); `extra` may add members to each
// row after its columns (the page's serial numbers), told the row's index.
class JsonRowSink final : public RowSink {
public:
    using RowExtra = std::function<void(std::size_t row, JsonWriter& out)>;
    explicit JsonRowSink(JsonWriter& out, RowExtra extra = {}) : out_(out), extra_(std::move(extra)) {}
    void begin(std::span<const Column> columns) override;
    void row(std::span<const Cell> cells) override;
    void end() override;

private:
    JsonWriter& out_;
    RowExtra extra_;
    std::span<const Column> columns_;
    std::vector<std::string> keys_;  // each column's, as written
    std::size_t rows_ = 0;
};

}  // namespace varnelix
