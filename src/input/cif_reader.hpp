#pragma once
// A streaming reader of CIF 1.1 / mmCIF text. It holds one block of the
// input (64 KiB, more only for a row that does not fit) and hands each table
// of the first data block to a visitor row by row, as views into that block.
//
// The whole input is checked as the gemmi library checks it, so a file is
// either read alike by both or refused by both: later data blocks, save_
// frames and every loop are parsed and checked, but only the tables of the
// first block are reported, and none from inside a save_ frame.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "input/byte_source.hpp"

namespace varnelix {

struct CifValue {
    // The value without its quotes, or a text field's lines between its two
    // ';' lines (the final line break, and a CR before it, dropped). For a
    // null it is the '?' or '.' itself.
    std::string_view text;
    bool quoted = false;        // in quotes or a text field: never a null
    bool unknown = false;       // a bare ?
    bool inapplicable = false;  // a bare .

    bool isNull() const { return unknown || inapplicable; }
};

enum class CifTableKind {
    kPairs,      // key-value pairs: one row
    kLoop,       // a loop
    kMixedLoop,  // a loop with tags of other categories than its first tag's
};

class CifVisitor {
public:
    virtual ~CifVisitor() = default;

    // A table of the first data block: a loop, or a run of key-value pairs
    // of one category in a row (one table with one row). `category` is the
    // first tag up to its first '.', lower-cased (e.g. "_atom_site"); each
    // tag is the part after "<category>.", lower-cased. A loop tag of another
    // category keeps its whole name ("_other.tag") and makes the table a
    // kMixedLoop. Tags without a '.' (CIF 1.1 core style) have no category:
    // "" and their whole names. Return false to have the rows skipped
    // without being handed out; endTable is then not called either.
    virtual bool beginTable(std::string_view category, const std::vector<std::string>& tags,
                            CifTableKind kind) = 0;

    // One value per tag, in tag order. `line` is the 1-based line of the
    // row's first value. The views stay valid until row() returns, or, when
    // it returns false (the row not taken: a loop row only), until the
    // reading goes on and hands the same row again.
    virtual bool row(const CifValue* values, long line) = 0;

    virtual void endTable() {}
};

// Reads the whole input, handing the tables of its first data block to a
// visitor that takes every row. Raises Error "<name>, line N: <what>" (of kind input) on a syntax error
// (an unterminated quote or text field, a loop whose values are not a whole
// number of rows, a value without a tag, a tag without a value, a duplicate
// tag, no data_ block, ...) and on a row longer than kMaxCifRowBytes.
void readCif(ByteSource& in, CifVisitor& visitor);

// The same reading in steps: read() goes on until the visitor does not take
// a row (true) or the input ends (false), so that the caller decides when to
// go on, as a reader of one model at a time does.
class CifReader {
public:
    CifReader(ByteSource& in, CifVisitor& visitor);
    ~CifReader();
    bool read();

private:
    struct Parser;
    std::unique_ptr<Parser> parser_;
};

// The most bytes one row of a reported loop (or one line) may take: the
// reader's memory is bounded by it whatever the input.
inline constexpr std::size_t kMaxCifRowBytes = 64u * 1024 * 1024;

}  // namespace varnelix
