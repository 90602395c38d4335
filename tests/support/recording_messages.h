// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "common/message_box.h"

namespace qifimport::testing {

/// A message box that records what it was asked to show and answers from a
/// queue (OK when the queue is empty).
class RecordingMessages final : public Messages {
  public:
    struct Shown {
        std::string text;
        int style;
        std::string title;
    };

    int Show(const std::string& text, int styleValue, const std::string& title) override {
        shown.push_back({text, styleValue, title});
        if (answers.empty()) {
            return answer::kOk;
        }
        const int next = answers.front();
        answers.pop_front();
        return next;
    }

    std::vector<Shown> shown;
    std::deque<int> answers;
};

}  // namespace qifimport::testing
