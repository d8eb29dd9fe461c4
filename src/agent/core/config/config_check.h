#pragma once

// The check of a configuration before it runs: the general file and every task file read as the
// agent reads them, and what would go wrong said with the file, section and key. A typing
// mistake in a key is otherwise taken silently (the agent reads the default in its place), and a
// value out of its list silently means its first value. Used by "qorvex --check"; the
// configuration program can show the same findings before it saves.

#include <string>
#include <vector>

#include "agent/core/config/agent_config.h"
#include "agent/core/config/key_catalog.h"

namespace qorvex::agent {

struct CheckFinding {
    std::string file;
    std::string section; // empty when the finding is about the file as a whole
    std::string key;
    std::string message;
};

// The keys and values of one file against the rows of its kind: keys the agent does not know
// (compared without letter case), values it cannot read or that are out of their range or list.
// A missing file gives nothing.
std::vector<CheckFinding> check_config_file(ConfigFileKind kind, const std::string& file,
                                            const std::string& tarefa);

// The whole configuration: every file as above, files or folders others could change, the
// folders and files the settings name, and settings that would make every activation fail.
std::vector<CheckFinding> check_configuration(const AgentConfig& config);

// "file: [section] key: message", or "file: message" for the file as a whole.
std::string format_finding(const CheckFinding& finding);
// The findings as a JSON array of objects with the four fields.
std::string findings_json(const std::vector<CheckFinding>& findings);
// The text as a JSON string, quotes included.
std::string json_text(const std::string& text);
// The same for a text from outside (a file name): when it is not UTF-8, it is given as the
// audit line writes it, so the output stays valid JSON and the name can still be recognised.
std::string json_outside_text(const std::string& text);

} // namespace qorvex::agent
