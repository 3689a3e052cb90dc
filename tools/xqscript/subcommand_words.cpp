/*
 * Walks the raw command line ahead of the CLI11 parse to find a word that names no subcommand, and
 * words the message with suggestions. UnknownSubcommand descends from application to chosen
 * subcommand, skipping options and their values; at the first unknown word it asks ClosestNames
 * for candidates and Quoted joins them.
 */
#include "subcommand_words.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <utility>

#include "name_distance.h"

namespace xqscript {

namespace {

constexpr size_t kMaxEdits = 2;
constexpr size_t kMaxNames = 3;

std::string Quoted(const std::vector<std::string>& names) {
    std::string out;
    // Three names become "a", "b" or "c"; two become "a" or "b".
    for (size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + ("\"" + names[i] + "\"");
    return out;
}

// True when the option `word` of `app` (or of an application it falls through to) takes a
// value that is a separate word.
bool TakesSeparateValue(CLI::App* app, const std::string& word) {
    // With '=' the value is part of the word itself, so the next word must not be skipped.
    if (word.find('=') != std::string::npos) return false;
    for (; app; app = app->get_parent()) {
        // The nearest application that knows the option decides; a maximum of 0 marks a flag,
        // which takes no value.
        if (const CLI::Option* option = app->get_option_no_throw(word)) return option->get_expected_max() != 0;
    }
    return false;
}

}  // namespace

std::vector<std::string> ClosestNames(const std::string& word, const std::vector<std::string>& candidates) {
    std::vector<std::pair<size_t, std::string>> close;
    for (const auto& name : candidates) {
        size_t edits = EditDistance(word, name);
        // A beginning counts as 0 edits however long the rest is: "pass" finds "password", four
        // letters away. An empty word begins every name, hence the guard.
        if (!word.empty() && name.compare(0, word.size(), word) == 0) edits = 0;
        if (edits <= kMaxEdits) close.emplace_back(edits, name);
    }
    // Stable, so names with equal edits keep the order of the candidates.
    std::stable_sort(close.begin(), close.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (const auto& entry : close)
        if (names.size() < kMaxNames) names.push_back(entry.second);
    return names;
}

std::string UnknownSubcommand(CLI::App& app, int argc, char** argv) {
    CLI::App* current = &app;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--") return "";
        // A lone "-" is not an option here and is looked up as a name.
        if (word.size() > 1 && word[0] == '-') {
            if (TakesSeparateValue(current, word)) ++i;
            continue;
        }
        // Option groups are nameless subcommands: not words of the line.
        std::vector<CLI::App*> subs = current->get_subcommands([](CLI::App* sub) { return !sub->get_name().empty(); });
        if (subs.empty()) return "";  // the words of a subcommand without subcommands are its own
        std::vector<std::string> names;
        CLI::App* chosen = nullptr;
        for (CLI::App* sub : subs) {
            names.push_back(sub->get_name());
            if (sub->get_name() == word) chosen = sub;
        }
        if (!chosen) {
            std::vector<std::string> close = ClosestNames(word, names);
            std::string where = current == &app ? "" : " of \"" + current->get_name() + "\"";
            return "unknown subcommand \"" + word + "\"" + where +
                   (close.empty() ? " (see xqscript --help)" : "; did you mean " + Quoted(close) + "?");
        }
        // The next word is looked up among the subcommands of this one.
        current = chosen;
    }
    return "";
}

}  // namespace xqscript
