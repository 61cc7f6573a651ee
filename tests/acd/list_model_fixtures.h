// Small fixtures shared by the list-model tests: a key-value row, a delegate
// that records what it hears, a list model that applies mixed batches, and a
// shadow list that is changed only by applying delivered deltas.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "acd/list_model.h"
#include "acd/model.h"
#include "acd/values/iacd_kv.h"

namespace acd::test {

class TestRow : public IACDKV {
public:
    explicit TestRow(std::map<std::string, ACDVariant> fields) : fields_(std::move(fields)) {}
    ACDVariant valueForKey(const std::string& key) const override {
        auto it = fields_.find(key);
        return it == fields_.end() ? ACDVariant() : it->second;
    }
    std::string className() const override { return "TestRow"; }
    const std::map<std::string, ACDVariant>& fields() const { return fields_; }

private:
    std::map<std::string, ACDVariant> fields_;
};

// prefix + number. (Written out: g++ 12 warns falsely on "text" + string
// at high optimisation.)
inline std::string label(const char* prefix, long long number) {
    std::string text(prefix);
    text += std::to_string(number);
    return text;
}

inline ACDVariant row(std::map<std::string, ACDVariant> fields) {
    return ACDVariant(std::static_pointer_cast<IACDKV>(std::make_shared<TestRow>(std::move(fields))));
}

// The content of a value as text: a row's fields, or the value printed.
inline std::string describe(const ACDVariant& value) {
    std::ostringstream out;
    if (value.type() == ACDVariant::KVObject && value.objectValue()) {
        if (auto* r = dynamic_cast<const TestRow*>(value.objectValue().get())) {
            out << "{";
            for (const auto& [key, field] : r->fields()) out << key << "=" << field << "(" << field.type() << ");";
            out << "}";
            return out.str();
        }
    }
    out << value << "(" << value.type() << ")";
    return out.str();
}

struct Event {
    std::string kind;  // "willContent", "willDelta", "didDelta", "didContent", "willReset", "reset"
    Model* model = nullptr;
    IndexPathDelta delta;
};

class RecordingDelegate : public ModelDelegate {
public:
    void acdModelWillChangeContent(Model* m) override { events.push_back({"willContent", m, {}}); }
    void acdModelDidChangeContent(Model* m) override { events.push_back({"didContent", m, {}}); }
    void acdModelWillReset(Model* m) override { events.push_back({"willReset", m, {}}); }
    void acdModelReset(Model* m) override { events.push_back({"reset", m, {}}); }
    void acdModelWillChangeWithDelta(Model* m, const IndexPathDelta& d) override {
        events.push_back({"willDelta", m, d});
        if (onWill) onWill(m, d);
    }
    void acdModelDidChangeWithDelta(Model* m, const IndexPathDelta& d) override {
        events.push_back({"didDelta", m, d});
        if (onDid) onDid(m, d);
    }

    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(e.kind);
        return out;
    }
    std::vector<IndexPathDelta> didDeltas() const {
        std::vector<IndexPathDelta> out;
        for (const auto& e : events) {
            if (e.kind == "didDelta") out.push_back(e.delta);
        }
        return out;
    }

    std::vector<Event> events;
    std::function<void(Model*, const IndexPathDelta&)> onWill;
    std::function<void(Model*, const IndexPathDelta&)> onDid;
};

// A list that applies one mixed change (removals, in-place updates and
// insertions together) and announces it as one delta, the way the live SQL
// model's window does.
class BatchListModel : public ListModel {
public:
    using ListModel::ListModel;

    // `removed` and the keys of `updated` are old rows; the keys of
    // `inserted` are rows of the final list.
    void applyBatch(const std::vector<uint32_t>& removed, const std::map<uint32_t, ACDVariant>& updated,
                    const std::map<uint32_t, ACDVariant>& inserted) {
        IndexPathDelta delta;
        for (auto& [r, v] : updated) delta.updated.push_back(makeACDIP(0, r));
        for (uint32_t r : removed) delta.removed.push_back(makeACDIP(0, r));
        for (auto& [r, v] : inserted) delta.inserted.push_back(makeACDIP(0, r));
        notifyChange(delta, [&] {
            std::vector<ACDVariant> kept;
            for (uint32_t r = 0; r < objects_.size(); ++r) {
                if (std::binary_search(removed.begin(), removed.end(), r)) continue;
                auto u = updated.find(r);
                kept.push_back(u == updated.end() ? objects_[r] : u->second);
            }
            for (auto& [r, v] : inserted) kept.insert(kept.begin() + r, v);
            objects_ = std::move(kept);
        });
    }
};

struct ShadowSection {
    std::string group;
    std::vector<std::string> rows;
    bool operator==(const ShadowSection&) const = default;
};

inline std::vector<ShadowSection> readSections(const Model& model) {
    std::vector<ShadowSection> out;
    for (uint32_t s = 0; s < model.numberOfSections(); ++s) {
        ShadowSection section{describe(model.groupValueForSection(s)), {}};
        for (uint32_t r = 0; r < model.numberOfRowsInSection(s); ++r) {
            section.rows.push_back(describe(model.objectAtACDIP(makeACDIP(s, r))));
        }
        out.push_back(std::move(section));
    }
    return out;
}

inline std::vector<std::string> readFlat(const Model& model) {
    std::vector<std::string> out;
    for (const auto& section : readSections(model)) out.insert(out.end(), section.rows.begin(), section.rows.end());
    return out;
}

// A copy of what a view shows, changed only by deltas: removals at old index
// paths, removed sections, inserted sections, insertions at new index paths;
// updated rows (old index paths) and every inserted row or section are then
// read from the model. Whatever the delta misses stays stale and shows up in
// the comparison with the model. Returns "" or what went wrong.
class Shadow {
public:
    explicit Shadow(const Model& model, bool grouped) : grouped_(grouped) { take(model); }

    void take(const Model& model) {
        sections_.clear();
        for (auto& s : readSections(model)) {
            Section section{s.group, false, {}};
            for (auto& r : s.rows) section.rows.push_back({r, false});
            sections_.push_back(std::move(section));
        }
        if (!grouped_) flatten();
    }

    std::string apply(const IndexPathDelta& delta, const Model& model) {
        if (!grouped_ && (!delta.removedSections.empty() || !delta.insertedSections.empty())) {
            return "ungrouped model listed sections";
        }
        for (ACDIP ip : delta.updated) {
            Entry* e = at(ip);
            if (!e) return "updated index path out of range";
            e->refresh = true;
        }
        std::vector<ACDIP> removed = delta.removed;
        if (!std::is_sorted(removed.begin(), removed.end())) return "removed list not ascending";
        for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
            const uint32_t s = grouped_ ? sectionOfACDIP(*it) : 0;
            if (!at(*it)) return "removed index path out of range";
            sections_[s].rows.erase(sections_[s].rows.begin() + rowOfACDIP(*it));
        }
        for (auto it = delta.removedSections.rbegin(); it != delta.removedSections.rend(); ++it) {
            if (*it >= sections_.size()) return "removed section out of range";
            if (!sections_[*it].rows.empty()) return "removed section still has rows";
            sections_.erase(sections_.begin() + *it);
        }
        for (uint32_t s : delta.insertedSections) {
            if (s > sections_.size()) return "inserted section out of range";
            sections_.insert(sections_.begin() + s, Section{"", true, {}});
        }
        if (!std::is_sorted(delta.inserted.begin(), delta.inserted.end())) return "inserted list not ascending";
        for (ACDIP ip : delta.inserted) {
            const uint32_t s = grouped_ ? sectionOfACDIP(ip) : 0;
            if (!grouped_ && sectionOfACDIP(ip) != 0) return "ungrouped insertion outside section 0";
            if (s >= sections_.size()) {
                if (!grouped_ && s == 0) {
                    sections_.push_back(Section{"", true, {}});
                } else {
                    return "inserted row in missing section";
                }
            }
            if (rowOfACDIP(ip) > sections_[s].rows.size()) return "inserted row out of range";
            sections_[s].rows.insert(sections_[s].rows.begin() + rowOfACDIP(ip), Entry{"", true});
        }
        // Read what the delta says changed.
        const auto now = grouped_ ? readSections(model) : flatSections(model);
        if (now.size() != sections_.size()) {
            return "section count " + std::to_string(sections_.size()) + " != model " + std::to_string(now.size());
        }
        for (size_t s = 0; s < now.size(); ++s) {
            if (sections_[s].refresh) sections_[s].group = now[s].group;
            sections_[s].refresh = false;
            if (now[s].rows.size() != sections_[s].rows.size()) return "row count differs in section " + std::to_string(s);
            for (size_t r = 0; r < now[s].rows.size(); ++r) {
                if (sections_[s].rows[r].refresh) sections_[s].rows[r].text = now[s].rows[r];
                sections_[s].rows[r].refresh = false;
            }
        }
        if (contents() != now) return "shadow differs from the model";
        return "";
    }

    std::vector<ShadowSection> contents() const {
        std::vector<ShadowSection> out;
        for (const auto& s : sections_) {
            ShadowSection c{s.group, {}};
            for (const auto& e : s.rows) c.rows.push_back(e.text);
            out.push_back(std::move(c));
        }
        return out;
    }

private:
    struct Entry {
        std::string text;
        bool refresh;
    };
    struct Section {
        std::string group;
        bool refresh;
        std::vector<Entry> rows;
    };

    // Ungrouped models are compared as one flat list (their section count
    // follows the source, not the deltas).
    static std::vector<ShadowSection> flatSections(const Model& model) {
        return {ShadowSection{"", readFlat(model)}};
    }
    void flatten() {
        Section flat{"", false, {}};
        for (auto& s : sections_) flat.rows.insert(flat.rows.end(), s.rows.begin(), s.rows.end());
        sections_.assign(1, std::move(flat));
    }
    Entry* at(ACDIP ip) {
        const uint32_t s = grouped_ ? sectionOfACDIP(ip) : 0;
        if (s >= sections_.size() || rowOfACDIP(ip) >= sections_[s].rows.size()) return nullptr;
        return &sections_[s].rows[rowOfACDIP(ip)];
    }

    bool grouped_;
    std::vector<Section> sections_;
};

}  // namespace acd::test
