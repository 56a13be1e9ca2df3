#include "engine/drives/CFoundFileList.h"

void CFoundFileList::Release() {
    m_records.clear();
}

void CFoundFileList::Start() {
    m_records.clear();
    m_records.emplace_back();
}

FoundFile* CFoundFileList::Current() {
    return m_records.empty() ? nullptr : &m_records.back();
}

FoundFile* CFoundFileList::Commit() {
    if (m_records.empty()) {
        m_records.emplace_back();
    }
    FoundFile* hit = &m_records.back();
    ++m_count;
    m_records.emplace_back();  // a deque keeps the addresses of the earlier records
    return hit;
}
