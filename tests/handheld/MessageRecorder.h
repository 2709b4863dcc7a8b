#pragma once
// Records the window messages the handheld engine posts, for the tests to read.
#include "platform/core/AppMessage.h"

#include <QCoreApplication>
#include <algorithm>
#include <vector>

struct Recorder : platform::AppMessageReceiver {
    struct Msg {
        int message;
        qintptr w, l;
        bool operator==(const Msg &) const = default;
    };
    std::vector<Msg> got;
    void OnAppMessage(int message, qintptr w, qintptr l) override { got.push_back({message, w, l}); }
    int count(const Msg &m) const { return int(std::count(got.begin(), got.end(), m)); }
    // Delivers what is posted to this recorder and hands it over.
    std::vector<Msg> take()
    {
        QCoreApplication::sendPostedEvents(this);
        auto out = std::move(got);
        got.clear();
        return out;
    }
};
