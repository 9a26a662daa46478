/*
 * Keeps an event list and a value map behind one mutex, so test and module threads can use them
 * together. Each function holds the lock for its whole body and hands out copies or plain numbers,
 * not references into the shared data.
 */
#include "host_test_log.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {
std::mutex gMutex;
std::vector<std::string> gEvents;
std::map<std::string, long long> gValues;
} // namespace

void orvhost::record(const std::string& event)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gEvents.push_back(event);
}

std::vector<std::string> orvhost::events()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gEvents;
}

// Empties the events only; values given with setValue() stay until they are overwritten.
void orvhost::clear()
{
    std::lock_guard<std::mutex> lock(gMutex);
    gEvents.clear();
}

int orvhost::count(const std::string& event)
{
    std::lock_guard<std::mutex> lock(gMutex);
    return static_cast<int>(std::count(gEvents.begin(), gEvents.end(), event));
}

int orvhost::indexOf(const std::string& event)
{
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = std::find(gEvents.begin(), gEvents.end(), event);
    return it == gEvents.end() ? -1 : static_cast<int>(it - gEvents.begin());
}

void orvhost::setValue(const std::string& key, long long value)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gValues[key] = value;
}

long long orvhost::value(const std::string& key)
{
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gValues.find(key);
    return it == gValues.end() ? 0 : it->second;
}
