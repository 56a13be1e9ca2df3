#include "engine/indexes/MorkDocument.h"

#include <new>
#include <utility>

#include "engine/indexes/MorkParser.h"

MorkDocument::MorkDocument() = default;
MorkDocument::MorkDocument(MorkDocument&&) noexcept = default;
MorkDocument& MorkDocument::operator=(MorkDocument&&) noexcept = default;
MorkDocument::~MorkDocument() = default;

MorkDocument MorkDocument::Read(std::string bytes, const MorkReadOptions& options) {
    MorkDocument doc;
    try {
        doc.m_storage = std::make_unique<Storage>();
        doc.m_storage->bytes = std::move(bytes);
        ParseMork(doc, options);
    } catch (const std::bad_alloc&) {
        MorkDocument empty;
        empty.m_outOfMemory = true;
        return empty;
    }
    return doc;
}

uint32_t MorkDocument::FindName(std::string_view name) const {
    const auto found = m_nameIndex.find(std::string(name));
    return found != m_nameIndex.end() ? found->second : kNoName;
}

std::string_view MorkDocument::Name(uint32_t index) const {
    return index < m_names.size() ? std::string_view(m_names[index]) : std::string_view();
}

const MorkDocument::Row* MorkDocument::FindRow(uint32_t scope, uint64_t id) const {
    const auto found = m_rowIndex.find(scope);
    if (found == m_rowIndex.end()) {
        return nullptr;
    }
    const uint32_t* row = found->second.Find(id);
    return row != nullptr ? &m_rows[*row] : nullptr;
}

const std::string_view* MorkDocument::CellValue(const Row& row, uint32_t column) {
    for (const Cell& cell : row.cells) {
        if (cell.column == column) {
            return &cell.value;
        }
    }
    return nullptr;
}
