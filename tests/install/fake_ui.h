// A user interface for the flow tests: scripted answers, everything recorded.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "install/install_ui.h"

namespace vel::test {

class FakeUi : public InstallUi {
  public:
    // Dialog 100: answers in order; nullopt or none left is Cancel.
    std::deque<std::optional<std::string>> targets;
    // Dialog 120 by disk label; a label not here is Cancel.
    std::map<std::string, std::string> disks;
    // Dialog 130: the name for Yes; nullopt is No. Unset: Yes with the offered name.
    std::optional<std::optional<std::string>> group;
    // PumpEvents reports Cancel from this call on (1 = the first call).
    int cancelAtPump = 0;

    std::vector<std::string> messages;
    std::vector<BoxIcon> icons;
    std::vector<std::string> diskLabels;
    std::vector<std::string> groupOffers;
    std::vector<std::string> progressItems;
    std::vector<int> percents;
    std::vector<std::string> traces;
    std::optional<bool> result;
    std::string title;
    int targetDialogs = 0;
    int pumps = 0;

    void SetTitle(std::string_view t) override { title = t; }
    std::optional<std::string> AskTargetDirectory(std::string_view, std::string_view,
                                                  std::string_view) override {
        ++targetDialogs;
        if (targets.empty()) return std::nullopt;
        std::optional<std::string> answer = targets.front();
        targets.pop_front();
        return answer;
    }
    std::optional<std::string> AskDisk(const DiskRequest& disk, std::string_view) override {
        diskLabels.push_back(disk.label);
        auto it = disks.find(disk.label);
        // A path that does not help would be asked for again and again.
        if (it == disks.end() || diskLabels.size() > 20) return std::nullopt;
        return it->second;
    }
    std::optional<std::string> AskGroupName(std::string_view name) override {
        groupOffers.emplace_back(name);
        return group ? *group : std::optional<std::string>(name);
    }
    void ShowMessage(std::string_view text, BoxIcon icon) override {
        messages.emplace_back(text);
        icons.push_back(icon);
    }
    void OpenProgress(std::string_view) override {}
    void SetProgressItem(std::string_view item) override { progressItems.emplace_back(item); }
    void SetProgressPercent(int p) override { percents.push_back(p); }
    void CloseProgress() override {}
    bool PumpEvents() override { return cancelAtPump > 0 && ++pumps >= cancelAtPump; }
    void ShowResult(bool success) override { result = success; }
    void Trace(std::string_view line) override { traces.emplace_back(line); }
};

}  // namespace vel::test
