#include "gui/find/SearchJob.h"

SearchJob::SearchJob(SearchRequest request, Runner runner)
    : m_request(std::move(request)), m_runner(std::move(runner)) {}

SearchJob::~SearchJob() {
    StopAndJoin();
}

SearchJob::Runner SearchJob::EngineRunner() {
    return [](const SearchRequest& request, SearchSink& sink) {
        CMailboxSearch search(&sink);
        search.Search(request.root, request.pattern);
    };
}

void SearchJob::ListMatches(const std::string& folder, const std::string& pattern,
                            SearchSink& sink) {
    CMailboxSearch search(&sink);
    search.ListMatches(folder, pattern);
}

void SearchJob::Run() {
    if (m_runner) {
        m_runner(m_request, *this);
    }
}

void SearchJob::OnFolder(const std::string& folder) {
    if (m_folder.Set(folder)) {
        emit folderChanged();
    }
}

void SearchJob::OnHit(const FindHit& hit) {
    if (m_hits.Add(hit)) {
        emit hitsReady();
    }
}
