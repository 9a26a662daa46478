#pragma once
// Turns the readers' neutral records into entities: one entry per entity
// kind, keyed by the record it is made from. A reader hands its record to
// the model sink, which asks its factory; a format that brings a new kind
// of entity brings its record and one entry here, and no reader or sink
// changes.
#include <functional>
#include <typeindex>
#include <unordered_map>
#include <utility>

class VyDbEntity;

class EntityFactory {
public:
    template <class Record> using Maker = std::function<VyDbEntity*(const Record&)>;

    // Makes entities of records of this type with `make` (an entry made
    // before for the type is replaced).
    template <class Record> void define(Maker<Record> make)
    {
        m_entries[std::type_index(typeid(Record))] = [make = std::move(make)](const void* record) {
            return make(*static_cast<const Record*>(record));
        };
    }
    // Whether the factory has an entry for records of this type.
    template <class Record> bool makes() const
    {
        return m_entries.count(std::type_index(typeid(Record))) != 0;
    }
    // A new entity of the record, the caller's to add or delete; null when
    // the factory has no entry for the record's type (the class cannot be
    // made) or the entry refused the record.
    template <class Record> VyDbEntity* make(const Record& record) const
    {
        const auto it = m_entries.find(std::type_index(typeid(Record)));
        return it == m_entries.end() ? nullptr : it->second(&record);
    }

private:
    std::unordered_map<std::type_index, std::function<VyDbEntity*(const void*)>> m_entries;
};
