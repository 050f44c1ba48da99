#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop_platform.h"

// Plays the user: answers file dialogs from a script, presses OK on every
// box at once, and writes down what the program showed, in order.
class ScriptedPlatform : public DesktopPlatform {
public:
    using DialogAnswer = std::function<std::optional<FileDialogChoice>(const FileDialogRequest&)>;

    struct Box {
        std::string text;
        std::string caption;
        std::optional<MessageIcon> icon;  // none for the error box
    };

    std::deque<DialogAnswer> answers;
    std::vector<FileDialogRequest> requests;
    std::vector<Box> boxes;
    std::deque<bool> replies;  // to Yes/No questions, true for Yes
    // "dialog <title>", "box <text>", "error <text>", "question <text>", "terminate"
    std::vector<std::string> log;
    QLocale locale = QLocale::c();
    std::function<void()> whileBoxOpen;  // runs while a box is shown, before OK
    std::function<void()> onTerminate;
    int terminations = 0;

    void Reset() { *this = ScriptedPlatform(); }

    std::optional<FileDialogChoice> ChooseFile(const FileDialogRequest& request,
                                               QWidget*) override {
        requests.push_back(request);
        log.push_back("dialog " + request.title);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected dialog " << request.title;
            return std::nullopt;
        }
        const DialogAnswer answer = answers.front();
        answers.pop_front();
        return answer(request);
    }

    void ShowMessage(const std::string& text, const std::string& caption,
                     MessageIcon icon) override {
        boxes.push_back({text, caption, icon});
        log.push_back("box " + text);
        if (whileBoxOpen) whileBoxOpen();
    }

    void ShowError(const std::string& text, const std::string& caption) override {
        boxes.push_back({text, caption, std::nullopt});
        log.push_back("error " + text);
    }

    bool AskYesNo(const std::string& text, const std::string&, QWidget*) override {
        log.push_back("question " + text);
        if (replies.empty()) {
            ADD_FAILURE() << "unexpected question " << text;
            return false;
        }
        const bool yes = replies.front();
        replies.pop_front();
        return yes;
    }

    QLocale SystemLocale() override { return locale; }

    void Terminate() override {
        ++terminations;
        log.push_back("terminate");
        if (onTerminate) onTerminate();
    }
};

inline ScriptedPlatform::DialogAnswer Choose(std::string path, int filterIndex = 1) {
    return [path = std::move(path), filterIndex](const FileDialogRequest&) {
        return std::optional<FileDialogChoice>(FileDialogChoice{path, filterIndex});
    };
}

inline ScriptedPlatform::DialogAnswer Cancel() {
    return [](const FileDialogRequest&) { return std::optional<FileDialogChoice>(); };
}

// The platform the test program's application object was made with.
ScriptedPlatform& Platform();
