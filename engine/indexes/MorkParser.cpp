#include "engine/indexes/MorkParser.h"

#include <algorithm>
#include <utility>

#include "engine/base/NumberText.h"

namespace {

constexpr std::string_view kMagic = "// <!-- <mdb:mork:z";
constexpr std::string_view kGroupStart = "@$${";
constexpr std::string_view kGroupEnd = "@$$}";
constexpr std::string_view kAbort = "~abort~";
constexpr uint32_t kRemoved = UINT32_MAX;
// Thunderbird's message rows hold about 16 cells: room for them from the start.
constexpr size_t kCellsPerRow = 16;

// Characters of a literal name (a column or scope written out, "k", "m", "ns:msg:...").
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ':' || c == '!' || c == '?' || c == '+' || c == '-' || c == '.';
}

}  // namespace

// Reads one document. Every Parse* function starts at its opening byte and leaves the cursor
// after its closing byte, or at the bound when the bytes run out first (then m_cut is set when
// that bound is the end of the file).
class MorkParser {
public:
    MorkParser(MorkDocument& doc, const MorkReadOptions& options)
        : m_doc(doc), m_bytes(doc.m_storage->bytes) {
        m_p = m_bytes.data();
        m_fileEnd = m_p + m_bytes.size();
        m_end = m_fileEnd;
        for (const std::string& scope : options.rowScopes) {
            m_keptScopes.push_back(Intern(scope));
        }
        for (const std::string& kind : options.tableKinds) {
            m_keptKinds.push_back(Intern(kind));
        }
    }

    void Run() {
        m_doc.m_hasMagic = m_bytes.starts_with(kMagic);
        ParseContent();
        Finish();
    }

private:
    // Top level and group contents, up to m_end.
    void ParseContent() {
        while (m_p < m_end) {
            switch (*m_p) {
                case '<':
                    ParseDict();
                    break;
                case '[':
                    ParseRow(nullptr, DefaultRowScope(), false);
                    break;
                case '{':
                    ParseTable();
                    break;
                case '@':
                    ParseAt();
                    break;
                case '/':
                    SkipComment();
                    break;
                default:
                    ++m_p;  // blanks, line breaks and bytes that fit nowhere
                    break;
            }
        }
    }

    void SkipComment() {
        if (m_p + 1 < m_end && m_p[1] == '/') {
            while (m_p < m_end && *m_p != '\n' && *m_p != '\r') {
                ++m_p;
            }
        } else {
            ++m_p;
        }
    }

    // Blanks, line breaks, line continuations and comments between items.
    void SkipSpace() {
        while (m_p < m_end) {
            const char c = *m_p;
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\\') {
                ++m_p;
            } else if (c == '/' && m_p + 1 < m_end && m_p[1] == '/') {
                SkipComment();
            } else {
                return;
            }
        }
    }

    bool AtEnd() {
        if (m_p >= m_end) {
            if (m_end == m_fileEnd) {
                m_doc.m_cut = true;
            }
            return true;
        }
        return false;
    }

    // Groups, the file row "@[...]@", and stray group ends.
    void ParseAt() {
        const std::string_view rest(m_p, static_cast<size_t>(m_fileEnd - m_p));
        if (rest.starts_with(kGroupStart) && m_end != m_fileEnd) {
            // A group start inside a group: groups do not nest, so this one is passed over.
            m_p += kGroupStart.size();
            return;
        }
        if (rest.starts_with(kGroupStart)) {
            const size_t open = rest.find("{@", kGroupStart.size());
            if (open == std::string_view::npos) {
                m_doc.m_cut = true;
                m_p = m_fileEnd;
                return;
            }
            const char* contentStart = m_p + open + 2;
            const std::string_view content(contentStart,
                                           static_cast<size_t>(m_fileEnd - contentStart));
            const size_t close = content.find(kGroupEnd);
            if (close == std::string_view::npos) {
                // The commit was cut off: what the group wrote is still Thunderbird's data.
                m_doc.m_cut = true;
                m_p = contentStart;
                return;
            }
            const std::string_view marker = content.substr(close + kGroupEnd.size());
            const size_t markerEnd = marker.find("}@");
            const char* after =
                markerEnd == std::string_view::npos ? m_fileEnd : marker.data() + markerEnd + 2;
            if (marker.starts_with(kAbort)) {
                ++m_doc.m_abortedGroups;
                m_p = after;
                return;
            }
            m_p = contentStart;
            m_end = contentStart + close;
            ParseContent();
            m_end = m_fileEnd;
            m_p = after;
            return;
        }
        if (rest.starts_with(kGroupEnd)) {
            const size_t markerEnd = rest.find("}@", kGroupEnd.size());
            m_p =
                markerEnd == std::string_view::npos ? m_p + kGroupEnd.size() : m_p + markerEnd + 2;
            return;
        }
        if (rest.starts_with("@[")) {
            const size_t close = rest.find("]@");
            m_p = close == std::string_view::npos ? m_fileEnd : m_p + close + 2;
            return;
        }
        ++m_p;
    }

    // <<(a=c)> (80=name)(81=name)...>: a dictionary of column names (scope c) or atoms.
    void ParseDict() {
        ++m_p;
        bool columns = false;
        for (;;) {
            SkipSpace();
            if (AtEnd()) {
                return;
            }
            const char c = *m_p;
            if (c == '>') {
                ++m_p;
                return;
            }
            if (c == '<') {
                // The meta-dictionary: (a=c) makes this a dictionary of column names.
                ++m_p;
                for (;;) {
                    SkipSpace();
                    if (AtEnd()) {
                        return;
                    }
                    if (*m_p == '>') {
                        ++m_p;
                        break;
                    }
                    if (*m_p != '(') {
                        ++m_p;
                        continue;
                    }
                    uint32_t column = MorkDocument::kNoName;
                    std::string_view value;
                    if (!ParseCell(column, value)) {
                        return;
                    }
                    if (column != MorkDocument::kNoName && m_doc.m_names[column] == "a") {
                        columns = value == "c";
                    }
                }
                continue;
            }
            if (c != '(') {
                ++m_p;
                continue;
            }
            ParseAlias(columns);
        }
    }

    // (80=value) inside a dictionary.
    void ParseAlias(bool columns) {
        ++m_p;
        uint64_t id = 0;
        const bool hasId = ParseHex(id);
        SkipSpace();  // the writer breaks long lines between the id and its value
        if (m_p < m_end && *m_p == '<') {
            // A per-alias format ("(80<f=c>=...)"), never written by Thunderbird: passed over.
            while (m_p < m_end && *m_p != '>') {
                ++m_p;
            }
            if (m_p < m_end) {
                ++m_p;
            }
        }
        if (AtEnd()) {
            return;
        }
        if (*m_p != '=') {
            SkipToCellEnd();
            return;
        }
        ++m_p;
        std::string_view value;
        if (!ParseValue(value) || !hasId) {
            return;
        }
        if (columns) {
            m_columns.At(id) = Intern(value);
        } else {
            SetAtom(id, value);
        }
    }

    // [-id:scope (cells)]: a row on its own (table null) or inside a table; minus: the row is
    // cut from that table. A row without a scope takes defaultScope (its table's).
    void ParseRow(MorkDocument::Table* table, uint32_t defaultScope, bool minus) {
        ++m_p;
        SkipSpace();
        bool cutAllCells = false;
        if (m_p < m_end && *m_p == '-') {
            cutAllCells = true;
            ++m_p;
        }
        uint64_t id = 0;
        uint32_t scope = MorkDocument::kNoName;
        const bool hasId = ParseObjectId(id, scope);
        if (scope == MorkDocument::kNoName) {
            scope = defaultScope;
        }
        MorkDocument::Row* row =
            hasId && Kept(m_keptScopes, scope) ? FindOrAddRow(scope, id) : nullptr;
        if (row != nullptr) {
            if (table != nullptr) {
                SetMembership(*table, RowIndex(*row), !minus);
            }
            if (cutAllCells) {
                row->cells.clear();
            }
        }
        bool cutNextCell = false;
        for (;;) {
            SkipSpace();
            if (AtEnd()) {
                return;
            }
            const char c = *m_p;
            if (c == ']') {
                ++m_p;
                return;
            }
            if (c == '[') {
                SkipBracketed(']');  // a meta-row: nothing Thunderbird's reader needs
                continue;
            }
            if (c == '-') {
                cutNextCell = true;
                ++m_p;
                continue;
            }
            if (c != '(') {
                ++m_p;
                continue;
            }
            uint32_t column = MorkDocument::kNoName;
            std::string_view value;
            if (!ParseCell(column, value)) {
                return;
            }
            if (row != nullptr && column != MorkDocument::kNoName) {
                SetCell(*row, column, value, cutNextCell);
            }
            cutNextCell = false;
        }
    }

    // {-id:scope {meta} rows and row ids}: a table, its kind in the meta-table's "k" cell.
    void ParseTable() {
        ++m_p;
        SkipSpace();
        bool cutAllRows = false;
        if (m_p < m_end && *m_p == '-') {
            cutAllRows = true;
            ++m_p;
        }
        uint64_t id = 0;
        uint32_t scope = MorkDocument::kNoName;
        const bool hasId = ParseObjectId(id, scope);
        if (scope == MorkDocument::kNoName) {
            scope = Intern("t");
        }
        // Found now when it exists; a new table is made once its kind is known (or at its first
        // row when it has no meta-table), so that tables of unwanted kinds cost nothing.
        // A table passed over once stays passed over: its kind was fixed when it was made.
        size_t tableIndex = hasId ? FindTable(scope, id) : kNoTable;
        bool decided = tableIndex != kNoTable || !hasId || IsPassedOver(scope, id);
        if (tableIndex != kNoTable && cutAllRows) {
            ClearTable(m_doc.m_tables[tableIndex]);
        }
        auto decide = [&](uint32_t kind) {
            decided = true;
            if (Kept(m_keptKinds, kind)) {
                tableIndex = AddTable(scope, id, kind);
            } else {
                m_passedOver.try_emplace(scope, uint8_t{0}).first->second.At(id) = 1;
            }
        };
        bool minus = false;
        for (;;) {
            SkipSpace();
            if (AtEnd()) {
                return;
            }
            const char c = *m_p;
            if (c == '}') {
                ++m_p;
                return;
            }
            if (c == '{') {
                // A table's kind is what its first meta-table says, before its first row;
                // later ones repeat it (Thunderbird writes it with every change).
                const uint32_t kind = ParseMetaTable();
                if (kind != MorkDocument::kNoName && !decided) {
                    decide(kind);
                }
                continue;
            }
            if (c == '-') {
                minus = true;
                ++m_p;
                continue;
            }
            if (!decided) {
                decide(MorkDocument::kNoName);
            }
            MorkDocument::Table* table =
                tableIndex != kNoTable ? &m_doc.m_tables[tableIndex] : nullptr;
            if (c == '[') {
                ParseRow(table, scope, minus);
                minus = false;
                continue;
            }
            if (HexDigitValue(c) >= 0) {
                // A row of the table by its id alone.
                uint64_t rowId = 0;
                uint32_t rowScope = MorkDocument::kNoName;
                if (ParseObjectId(rowId, rowScope) && table != nullptr) {
                    if (rowScope == MorkDocument::kNoName) {
                        rowScope = scope;
                    }
                    if (Kept(m_keptScopes, rowScope)) {
                        MorkDocument::Row* row = FindOrAddRow(rowScope, rowId);
                        SetMembership(m_doc.m_tables[tableIndex], RowIndex(*row), !minus);
                    }
                }
                minus = false;
                continue;
            }
            ++m_p;
        }
    }

    // {(k^96:c)(s=9) ...}: the table's kind, or kNoName.
    uint32_t ParseMetaTable() {
        ++m_p;
        uint32_t kind = MorkDocument::kNoName;
        for (;;) {
            SkipSpace();
            if (AtEnd()) {
                return kind;
            }
            const char c = *m_p;
            if (c == '}') {
                ++m_p;
                return kind;
            }
            if (c == '[') {
                SkipBracketed(']');
                continue;
            }
            if (c != '(') {
                ++m_p;
                continue;
            }
            uint32_t column = MorkDocument::kNoName;
            std::string_view value;
            m_valueName = MorkDocument::kNoName;
            if (!ParseCell(column, value)) {
                return kind;
            }
            if (column != MorkDocument::kNoName && column == KindColumn()) {
                kind = m_valueName != MorkDocument::kNoName ? m_valueName : Intern(value);
            }
        }
    }

    // (column=literal), (column^atom), (^col=literal), (^col^atom:scope). False when the bytes
    // end inside it (a cell cut in two is dropped).
    bool ParseCell(uint32_t& column, std::string_view& value) {
        ++m_p;
        column = MorkDocument::kNoName;
        if (m_p < m_end && *m_p == '^') {
            ++m_p;
            uint64_t id = 0;
            if (ParseHex(id)) {
                const uint32_t* found = m_columns.Find(id);
                column = found != nullptr ? *found : MorkDocument::kNoName;
            }
            SkipRefScope();
        } else {
            const char* start = m_p;
            while (m_p < m_end && IsNameChar(*m_p)) {
                ++m_p;
            }
            if (m_p > start) {
                column = Intern(std::string_view(start, static_cast<size_t>(m_p - start)));
            }
        }
        SkipSpace();
        if (AtEnd()) {
            return false;
        }
        if (*m_p == '=') {
            ++m_p;
            return ParseValue(value);
        }
        if (*m_p == '^') {
            ++m_p;
            uint64_t id = 0;
            const bool hasId = ParseHex(id);
            const bool inColumns = SkipRefScope();
            if (!SkipToCellEnd()) {
                return false;
            }
            if (!hasId) {
                column = MorkDocument::kNoName;
            } else if (inColumns) {
                const uint32_t* found = m_columns.Find(id);
                if (found == nullptr) {
                    column = MorkDocument::kNoName;
                } else {
                    value = m_doc.m_names[*found];
                    m_valueName = *found;
                }
            } else if (const std::string_view* atom = FindAtom(id)) {
                value = *atom;
            } else {
                column = MorkDocument::kNoName;  // an atom no dictionary defined
            }
            return true;
        }
        column = MorkDocument::kNoName;
        return SkipToCellEnd();
    }

    // ":c", ":a", ":^80" after a reference; true when it names the column scope.
    bool SkipRefScope() {
        if (m_p >= m_end || *m_p != ':') {
            return false;
        }
        ++m_p;
        const char* start = m_p;
        while (m_p < m_end && (IsNameChar(*m_p) || *m_p == '^')) {
            ++m_p;
        }
        return std::string_view(start, static_cast<size_t>(m_p - start)) == "c";
    }

    // The rest of a cell up to and past its ")"; false when the bytes end first.
    bool SkipToCellEnd() {
        while (m_p < m_end && *m_p != ')') {
            ++m_p;
        }
        if (AtEnd()) {
            return false;
        }
        ++m_p;
        return true;
    }

    // A value after "=" up to its ")", unescaped; false when the bytes end first.
    bool ParseValue(std::string_view& value) {
        const char* start = m_p;
        while (m_p < m_end && *m_p != ')' && *m_p != '\\' && *m_p != '$') {
            ++m_p;
        }
        if (AtEnd()) {
            return false;
        }
        if (*m_p == ')') {
            value = std::string_view(start, static_cast<size_t>(m_p - start));
            ++m_p;
            return true;
        }
        std::string text(start, static_cast<size_t>(m_p - start));
        while (m_p < m_end && *m_p != ')') {
            char c = *m_p++;
            if (c == '\\') {
                if (m_p >= m_end) {
                    break;
                }
                c = *m_p++;
                if (c == '\n' || c == '\r') {
                    // A continued line: the break (CR LF or LF CR as one) is not part of it.
                    if (m_p < m_end && (*m_p == '\n' || *m_p == '\r') && *m_p != c) {
                        ++m_p;
                    }
                    continue;
                }
            } else if (c == '$' && m_p + 1 < m_end && HexDigitValue(m_p[0]) >= 0 &&
                       HexDigitValue(m_p[1]) >= 0) {
                c = static_cast<char>(HexDigitValue(m_p[0]) * 16 + HexDigitValue(m_p[1]));
                m_p += 2;
            }
            text += c;
        }
        if (AtEnd()) {
            return false;
        }
        ++m_p;
        m_doc.m_storage->unescaped.push_back(std::move(text));
        value = m_doc.m_storage->unescaped.back();
        return true;
    }

    // Hex digits of an id; false (cursor unmoved) when there are none or more than 16.
    bool ParseHex(uint64_t& out) {
        uint64_t id = 0;
        int digits = 0;
        while (m_p < m_end) {
            const int digit = HexDigitValue(*m_p);
            if (digit < 0) {
                break;
            }
            id = id << 4 | static_cast<uint64_t>(digit);
            ++digits;
            ++m_p;
        }
        if (digits == 0 || digits > 16) {
            return false;  // no id, or one too long for any real file
        }
        out = id;
        return true;
    }

    // id or id:scope (scope a name or ^column-alias).
    bool ParseObjectId(uint64_t& id, uint32_t& scope) {
        scope = MorkDocument::kNoName;
        if (!ParseHex(id)) {
            return false;
        }
        if (m_p < m_end && *m_p == ':') {
            ++m_p;
            if (m_p < m_end && *m_p == '^') {
                ++m_p;
                uint64_t alias = 0;
                if (ParseHex(alias)) {
                    const uint32_t* found = m_columns.Find(alias);
                    scope = found != nullptr ? *found : Intern("^?");
                }
            } else {
                const char* start = m_p;
                while (m_p < m_end && IsNameChar(*m_p)) {
                    ++m_p;
                }
                scope = Intern(std::string_view(start, static_cast<size_t>(m_p - start)));
            }
        }
        return true;
    }

    // A meta-row or a table's meta-row: cells up to close, read only to find its end.
    void SkipBracketed(char close) {
        ++m_p;
        while (m_p < m_end && *m_p != close) {
            if (*m_p == '(') {
                uint32_t column = MorkDocument::kNoName;
                std::string_view value;
                if (!ParseCell(column, value)) {
                    return;
                }
                continue;
            }
            ++m_p;
        }
        if (!AtEnd()) {
            ++m_p;
        }
    }

    uint32_t Intern(std::string_view name) {
        std::string key(name);
        const auto found = m_doc.m_nameIndex.find(key);
        if (found != m_doc.m_nameIndex.end()) {
            return found->second;
        }
        const auto index = static_cast<uint32_t>(m_doc.m_names.size());
        m_doc.m_names.push_back(key);
        m_doc.m_nameIndex.emplace(std::move(key), index);
        return index;
    }

    uint32_t KindColumn() {
        if (m_kindColumn == MorkDocument::kNoName) {
            m_kindColumn = Intern("k");
        }
        return m_kindColumn;
    }

    uint32_t DefaultRowScope() {
        if (m_defaultRowScope == MorkDocument::kNoName) {
            m_defaultRowScope = Intern("r");
        }
        return m_defaultRowScope;
    }

    static bool Kept(const std::vector<uint32_t>& kept, uint32_t name) {
        return kept.empty() || std::find(kept.begin(), kept.end(), name) != kept.end();
    }

    void SetAtom(uint64_t id, std::string_view value) {
        // Never null: a null view marks an id no dictionary defined.
        m_atoms.At(id) = value.data() != nullptr ? value : std::string_view(m_bytes.data(), 0);
    }

    const std::string_view* FindAtom(uint64_t id) const { return m_atoms.Find(id); }

    MorkDocument::Row* FindOrAddRow(uint32_t scope, uint64_t id) {
        if (m_lastScopeRows == nullptr || m_lastScope != scope) {
            m_lastScopeRows =
                &m_doc.m_rowIndex.try_emplace(scope, MorkDocument::kNoRow).first->second;
            m_lastScope = scope;
        }
        uint32_t& index = m_lastScopeRows->At(id);
        if (index == MorkDocument::kNoRow) {
            index = static_cast<uint32_t>(m_doc.m_rows.size());
            m_doc.m_rows.push_back({scope, id, {}});
            m_doc.m_rows.back().cells.reserve(kCellsPerRow);
        }
        return &m_doc.m_rows[index];
    }

    uint32_t RowIndex(const MorkDocument::Row& row) const {
        return static_cast<uint32_t>(&row - m_doc.m_rows.data());
    }

    static void SetCell(MorkDocument::Row& row, uint32_t column, std::string_view value, bool cut) {
        for (auto it = row.cells.begin(); it != row.cells.end(); ++it) {
            if (it->column == column) {
                if (cut) {
                    row.cells.erase(it);
                } else {
                    it->value = value;
                }
                return;
            }
        }
        if (!cut) {
            row.cells.push_back({column, value});
        }
    }

    static constexpr size_t kNoTable = SIZE_MAX;

    size_t FindTable(uint32_t scope, uint64_t id) const {
        const auto inScope = m_tableIndex.find(scope);
        if (inScope == m_tableIndex.end()) {
            return kNoTable;
        }
        const auto found = inScope->second.find(id);
        return found != inScope->second.end() ? found->second : kNoTable;
    }

    bool IsPassedOver(uint32_t scope, uint64_t id) const {
        const auto inScope = m_passedOver.find(scope);
        return inScope != m_passedOver.end() && inScope->second.Find(id) != nullptr;
    }

    size_t AddTable(uint32_t scope, uint64_t id, uint32_t kind) {
        const size_t index = m_doc.m_tables.size();
        m_doc.m_tables.push_back({scope, id, kind, {}});
        m_tableIndex[scope].emplace(id, index);
        m_members.emplace_back(kRemoved);
        return index;
    }

    void ClearTable(MorkDocument::Table& table) {
        table.rows.clear();
        m_members[TableIndex(table)].Clear();
    }

    size_t TableIndex(const MorkDocument::Table& table) const {
        return static_cast<size_t>(&table - m_doc.m_tables.data());
    }

    void SetMembership(MorkDocument::Table& table, uint32_t row, bool member) {
        DenseIdMap<uint32_t>& positions = m_members[TableIndex(table)];
        if (member) {
            uint32_t& position = positions.At(row);
            if (position == kRemoved) {
                position = static_cast<uint32_t>(table.rows.size());
                table.rows.push_back(row);
            }
        } else if (const uint32_t* position = positions.Find(row)) {
            table.rows[*position] = kRemoved;
            positions.At(row) = kRemoved;
        }
    }

    void Finish() {
        for (MorkDocument::Table& table : m_doc.m_tables) {
            std::erase(table.rows, kRemoved);
        }
    }

    MorkDocument& m_doc;
    const std::string& m_bytes;
    const char* m_p = nullptr;
    const char* m_end = nullptr;
    const char* m_fileEnd = nullptr;
    DenseIdMap<uint32_t> m_columns{MorkDocument::kNoName};
    DenseIdMap<std::string_view> m_atoms{std::string_view()};
    // The name index of the last cell's value when it named a column ("(k^96:c)"), so that a
    // table's kind costs no lookup by text.
    uint32_t m_valueName = MorkDocument::kNoName;
    uint32_t m_lastScope = MorkDocument::kNoName;
    DenseIdMap<uint32_t>* m_lastScopeRows = nullptr;
    std::vector<uint32_t> m_keptScopes;
    std::vector<uint32_t> m_keptKinds;
    uint32_t m_defaultRowScope = MorkDocument::kNoName;
    uint32_t m_kindColumn = MorkDocument::kNoName;
    // Per table scope: the tables of kinds not kept (their ids marked 1).
    std::unordered_map<uint32_t, DenseIdMap<uint8_t>> m_passedOver;
    // Per table scope: each kept table's index in Tables().
    std::unordered_map<uint32_t, std::unordered_map<uint64_t, size_t>> m_tableIndex;
    // Per table: each member row's position in Table::rows, for cutting rows fast.
    std::vector<DenseIdMap<uint32_t>> m_members;
};

void ParseMork(MorkDocument& doc, const MorkReadOptions& options) {
    MorkParser(doc, options).Run();
}
