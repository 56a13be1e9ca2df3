#include "gui/find/SearchJob.h"

#include "gui/controls/MessageTarget.h"
#include "gui/controls/WindowMessages.h"

namespace {

// Hands the search's reports on to a sink, and a stop the sink asks for on to the search.
class CSearchRelay final : public MessageTarget {
public:
    explicit CSearchRelay(SearchSink& sink) : m_sink(sink) {}
    void SetSearch(CMailboxSearch* search) { m_search = search; }

    intptr_t Send(int code, uintptr_t wParam, intptr_t) override {
        if (code == WM_APP_FIND_ROW) {
            m_sink.OnHit(*reinterpret_cast<const FindHit*>(wParam));
        } else if (code == WM_APP_FIND_FOLDER) {
            m_sink.OnFolder(reinterpret_cast<const char*>(wParam));
        }
        if (m_search != nullptr && m_sink.StopRequested()) {
            m_search->RequestStop();
        }
        return 1;
    }

private:
    SearchSink& m_sink;
    CMailboxSearch* m_search = nullptr;
};

}  // namespace

SearchJob::SearchJob(SearchRequest request, Runner runner)
    : m_request(std::move(request)), m_runner(std::move(runner)) {}

SearchJob::~SearchJob() {
    StopAndJoin();
}

SearchJob::Runner SearchJob::EngineRunner() {
    return [](const SearchRequest& request, SearchSink& sink) {
        CSearchRelay relay(sink);
        CMailboxSearch search(&relay);
        relay.SetSearch(&search);
        search.Search(request.root, request.pattern);
    };
}

void SearchJob::ListMatches(const std::string& folder, const std::string& pattern,
                            SearchSink& sink) {
    CSearchRelay relay(sink);
    CMailboxSearch search(&relay);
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
