#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/indexes/DenseIdMap.h"

// Mork, the text format of Thunderbird's .msf message indexes, read into memory.
//
// A Mork file holds dictionaries (<...>) that give short hex ids to column names and to values
// ("atoms"), rows ([id:scope (column=value)(^col^atom)...]) and tables ({id:scope {meta} rows}).
// Thunderbird appends every change as a group, @$${N{@ ... @$$}N}@, so a row's cells are
// overridden by later groups, a leading "-" cuts a row from a table ("- [-17]") or cuts every
// cell of a row before new ones are set ("[-1D(...)]"), and an aborted group
// (@$$}~abort~N}@) changes nothing. Values escape ")", "\" and "$" with "\" and any byte as
// "$" and two hex digits; a "\" before a line break continues the value on the next line.
//
// Damaged files are read as far as they go: a file cut in the middle yields every item before
// the cut (and the complete cells of a row cut in two), a group whose end was cut off counts as
// written, and bytes that fit nowhere are passed over. Nothing here throws; memory grows with
// the bytes read, never with a count or id a file claims.
//
// Thread: a document is a plain value; reading it from several threads at once is safe.

struct MorkReadOptions {
    // Row scopes whose rows are kept, by name ("ns:msg:db:row:scope:msgs:all"); empty keeps all.
    // Rows of other scopes are parsed and dropped, which keeps big indexes small in memory.
    std::vector<std::string> rowScopes;
    // Table kinds whose tables are kept ("ns:msg:db:table:kind:msgs"); empty keeps all.
    std::vector<std::string> tableKinds;
};

class MorkDocument {
public:
    static constexpr uint32_t kNoName = UINT32_MAX;

    struct Cell {
        uint32_t column = kNoName;  // a name index (Name)
        std::string_view value;     // unescaped; valid while the document lives
    };
    struct Row {
        uint32_t scope = kNoName;
        uint64_t id = 0;
        std::vector<Cell> cells;  // in the order first set
    };
    struct Table {
        uint32_t scope = kNoName;
        uint64_t id = 0;
        uint32_t kind = kNoName;
        std::vector<uint32_t> rows;  // indexes into Rows(), in table order, cut rows left out
    };

    MorkDocument();
    MorkDocument(MorkDocument&&) noexcept;
    MorkDocument& operator=(MorkDocument&&) noexcept;
    ~MorkDocument();

    // Reads bytes (the whole file). Never throws: when memory runs out the document is
    // empty and OutOfMemory() is true.
    [[nodiscard]] static MorkDocument Read(std::string bytes, const MorkReadOptions& options);

    // True when the bytes open with Mork's magic comment line ("// <!-- <mdb:mork:z").
    [[nodiscard]] bool HasMagic() const { return m_hasMagic; }
    // True when the bytes ended inside an item or inside a group.
    [[nodiscard]] bool Cut() const { return m_cut; }
    [[nodiscard]] size_t AbortedGroups() const { return m_abortedGroups; }
    [[nodiscard]] bool OutOfMemory() const { return m_outOfMemory; }

    [[nodiscard]] const std::vector<Row>& Rows() const { return m_rows; }
    [[nodiscard]] const std::vector<Table>& Tables() const { return m_tables; }
    // The index of a column, scope or kind name; kNoName when the file never names it.
    [[nodiscard]] uint32_t FindName(std::string_view name) const;
    [[nodiscard]] std::string_view Name(uint32_t index) const;
    // The row of scope and id; null when there is none (or it was not kept).
    [[nodiscard]] const Row* FindRow(uint32_t scope, uint64_t id) const;
    // The value of column in row; null when the row has no such cell.
    [[nodiscard]] static const std::string_view* CellValue(const Row& row, uint32_t column);

private:
    friend class MorkParser;

    static constexpr uint32_t kNoRow = UINT32_MAX;
    // The bytes and the unescaped values: every string_view points into these, and neither
    // moves while the document lives (a moved document takes them along).
    struct Storage {
        std::string bytes;
        std::deque<std::string> unescaped;
    };

    std::unique_ptr<Storage> m_storage;
    std::deque<std::string> m_names;  // a deque: cells view into names (a table's kind)
    std::unordered_map<std::string, uint32_t> m_nameIndex;
    std::vector<Row> m_rows;
    // Per row scope: each row id's index in m_rows.
    std::unordered_map<uint32_t, DenseIdMap<uint32_t>> m_rowIndex;
    std::vector<Table> m_tables;
    bool m_hasMagic = false;
    bool m_cut = false;
    bool m_outOfMemory = false;
    size_t m_abortedGroups = 0;
};
