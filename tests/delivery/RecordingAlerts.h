// An alert presenter that keeps every alert it is asked to show, for the
// launcher tests to read what the user would have been told.
#pragma once

#include "delivery/AlertPresenter.h"

#include <vector>

class RecordingAlerts final : public AlertPresenter {
public:
    int run(const Alert& alert) override
    {
        shown.push_back(alert);
        return 0;
    }
    std::vector<Alert> shown;
};
