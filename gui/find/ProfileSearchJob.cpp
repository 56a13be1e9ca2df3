#include "gui/find/ProfileSearchJob.h"

#include <utility>

ProfileSearchJob::ProfileSearchJob(ProfileSearchRequest request) : m_request(std::move(request)) {}

ProfileSearchJob::~ProfileSearchJob() {
    StopAndJoin();
}

void ProfileSearchJob::Run() {
    m_result = SearchProfiles(m_request, this);
}

void ProfileSearchJob::OnProgress(int percent) {
    if (m_progress.Set(percent)) {
        emit progressChanged();
    }
}
