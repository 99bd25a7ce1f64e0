// Records the events a socket raises, for assertions.
#pragma once

#include <string>
#include <vector>

#include "vanta/net/sock.h"

namespace nettest {

// Installs handlers on a socket that count, store and order its events, so a test can pump frames
// and then compare the results. The handlers point at this object, so it must outlive any frame
// that can still deliver to them.
struct Recorder {
    int opens = 0;
    int closes = 0;
    std::vector<std::string> errors;
    std::vector<vanta::Bytes> messages;
    std::vector<std::string> order;  // "open", "close", "error", "message"

    explicit Recorder(vanta::Sock& s) {
        s.onOpen = [this] {
            ++opens;
            order.push_back("open");
        };
        s.onClose = [this] {
            ++closes;
            order.push_back("close");
        };
        s.onError = [this](const std::string& t) {
            errors.push_back(t);
            order.push_back("error");
        };
        s.onMessage = [this](vanta::Sock::Message& m) {
            messages.push_back(std::move(m.data));
            order.push_back("message");
        };
    }

    // Compares received bytes whatever the chunk borders: "by" and "e" join to "bye".
    std::string joined() const {
        std::string all;
        for (const auto& m : messages) all.append(m.begin(), m.end());
        return all;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& m : messages) out.emplace_back(m.begin(), m.end());
        return out;
    }
};

}  // namespace nettest
