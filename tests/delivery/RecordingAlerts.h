// An alert presenter that keeps every alert it is asked to show, for the
// launcher tests to read what the user would have been told.
#pragma once

#include "delivery/AlertPresenter.h"

#include <vector>

class RecordingAlerts final : public AlertPresenter {
public:
    void tell(const Alert& alert) override { shown.push_back(alert); }
    std::vector<Alert> shown;
};
