#pragma once
// How each job's start button behaves around its run. The jobs were built one by one and differ in
// small ways that users see (which button comes back when); the controller reads these rules
// instead of asking which job it is.

#include "jobs/job_kind.h"

namespace dropship {

struct JobRules {
    // Disable the start button before the thread starts, so a thread that cannot start leaves it
    // disabled until the stop button; otherwise it is disabled once the thread runs.
    bool disableStartBeforeLaunch = true;
    // The runner enables the start button when the routine returns; otherwise the routine does,
    // after its closing notice.
    bool enableStartWhenRoutineReturns = false;
    // The stop button enables the start button before it stops the job; otherwise after.
    bool enableStartBeforeStopping = true;
};

constexpr JobRules jobRules(JobKind kind) {
    switch (kind) {
    case JobKind::SalesFetch:
        return {.enableStartWhenRoutineReturns = true};
    case JobKind::BatchShipping:
        return {.disableStartBeforeLaunch = false, .enableStartBeforeStopping = false};
    case JobKind::PurchaseFetch:
    case JobKind::PurchaseDetails:
    case JobKind::AddressQuery:
        break;
    }
    return {};
}

} // namespace dropship
