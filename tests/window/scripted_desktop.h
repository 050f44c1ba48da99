/*
 * Lets the program run in tests without a person at the desktop. File dialogs and Yes/No questions
 * take their replies from queues that the test fills beforehand, and what the program shows is
 * recorded in order for checking afterwards. A dialog or question without a reply fails the test
 * but still returns, as cancelled or as No, so the program is not left waiting. Settings are kept
 * in memory, with switches that make reading or writing fail.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "desktop_platform.h"

// text with its ASCII letters in lower case.
inline std::string AsciiLowerCase(std::string_view text) {
    std::string lower(text);
    // Bytes outside A to Z pass through unchanged, so UTF-8 text stays intact and the result does
    // not depend on the locale.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return lower;
}

// The user's settings as a scripted desktop keeps them, with the failures a
// test asks for.
struct StoredSettings {
    // Set by the first successful write; reading never sets it.
    bool exists = false;
    std::map<std::string, std::string> values;
    std::set<std::string> notStrings;  // values of another type than text
    bool unreadable = false;
    bool unwritable = false;
};

// Works directly on the stored settings, so what one key writes the next key reads. The settings
// must outlive the key.
class ScriptedSettingsKey : public SettingsKey {
public:
    explicit ScriptedSettingsKey(StoredSettings& stored) : stored_(stored) {}

    bool Exists() override { return stored_.exists; }

    std::string ReadString(const std::string& name) override {
        // Comes before the type check, so unreadable decides the message when both failures apply.
        // A name that is simply absent gives an empty string.
        if (stored_.unreadable) throw ERegistryException("Failed to get data for '" + name + "'");
        if (stored_.notStrings.count(name) > 0)
            throw ERegistryException("Invalid data type for '" + name + "'");
        const auto value = stored_.values.find(name);
        return value == stored_.values.end() ? "" : value->second;
    }

    void WriteString(const std::string& name, const std::string& text) override {
        // Throws before anything changes, so a failed write leaves the old value and the exists
        // flag as they were.
        if (stored_.unwritable) throw ERegistryException("Failed to set data for '" + name + "'");
        stored_.exists = true;
        stored_.values[name] = text;
    }

private:
    StoredSettings& stored_;
};

// Plays the user: answers file dialogs from a script, presses OK on every
// box at once, and writes down what the program showed, in order.
class ScriptedDesktop : public DesktopPlatform {
public:
    using DialogAnswer = std::function<std::optional<FileDialogChoice>(const FileDialogRequest&)>;

    struct Box {
        std::string text;
        std::string caption;
        std::optional<MessageIcon> icon;  // none for the error box
    };

    // Used up from the front, one for each dialog, whether it opens or saves.
    std::deque<DialogAnswer> answers;
    std::vector<FileDialogRequest> requests;
    std::vector<Box> boxes;
    std::deque<bool> replies;  // to Yes/No questions, true for Yes
    // "dialog <title>", "box <text>", "error <text>", "question <text>", "terminate"
    std::vector<std::string> log;
    std::string decimalSymbol = ".";
    StoredSettings settings;
    std::string programPath = "window_tests";
    std::function<void()> whileBoxOpen;  // runs while a box is shown, before OK
    std::function<void()> onTerminate;
    int terminations = 0;

    // Assigns in place, so references to this object stay valid while queues, records, hooks and
    // settings return to their defaults.
    void Reset() { *this = ScriptedDesktop(); }

    std::optional<FileDialogChoice> ChooseFile(const FileDialogRequest& request) override {
        // Recorded before an answer is looked up, so even an unexpected dialog appears in requests
        // and log.
        requests.push_back(request);
        log.push_back("dialog " + request.title);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected dialog " << request.title;
            return std::nullopt;
        }
        // Copied and removed before it is called, so an answer may itself change the queue or lead
        // to another dialog.
        const DialogAnswer answer = answers.front();
        answers.pop_front();
        return answer(request);
    }

    void ShowMessage(const std::string& text, const std::string& caption,
                     MessageIcon icon) override {
        boxes.push_back({text, caption, icon});
        log.push_back("box " + text);
        // Runs after the box is logged, so whatever the hook causes appears later in the log.
        // Error boxes do not run it.
        if (whileBoxOpen) whileBoxOpen();
    }

    void ShowError(const std::string& text, const std::string& caption) override {
        boxes.push_back({text, caption, std::nullopt});
        log.push_back("error " + text);
    }

    bool AskYesNo(const std::string& text, const std::string&) override {
        log.push_back("question " + text);
        if (replies.empty()) {
            ADD_FAILURE() << "unexpected question " << text;
            return false;
        }
        const bool yes = replies.front();
        replies.pop_front();
        return yes;
    }

    std::string RegionalDecimalSymbol() override { return decimalSymbol; }

    std::unique_ptr<SettingsKey> OpenSettings() override {
        return std::make_unique<ScriptedSettingsKey>(settings);
    }

    bool FileExists(const std::string& path) override { return std::filesystem::exists(path); }

    bool IsFolder(const std::string& path) override { return std::filesystem::is_directory(path); }

    std::string ProgramPath() override { return programPath; }

    std::string LowerCase(std::string_view text) override { return AsciiLowerCase(text); }

    void Terminate() override {
        // Nothing ends here by itself: the call is counted and logged, and the program goes on
        // unless onTerminate does more.
        ++terminations;
        log.push_back("terminate");
        if (onTerminate) onTerminate();
    }
};

// The answer ignores the request and does not touch the disk, so a path to be opened must be
// created by the test. Index 1 is the first filter.
inline ScriptedDesktop::DialogAnswer Choose(std::string path, int filterIndex = 1) {
    return [path = std::move(path), filterIndex](const FileDialogRequest&) {
        return std::optional<FileDialogChoice>(FileDialogChoice{path, filterIndex});
    };
}

inline ScriptedDesktop::DialogAnswer Cancel() {
    return [](const FileDialogRequest&) { return std::optional<FileDialogChoice>(); };
}
