/*
 * Empties vectors, strings and flag-text pairs in place; swapping with a fresh temporary frees
 * their heap memory, which clear() would keep, and null pointers are ignored.
 */
#include "Quorrin.h"

extern "C" {

void clear_vector_double(std::vector<double>* list)
{
    if (list)
        std::vector<double>().swap(*list);
}

void clear_vector_size(std::vector<uint64_t>* list)
{
    if (list)
        std::vector<uint64_t>().swap(*list);
}

void clear_string(std::string* text)
{
    if (text)
        std::string().swap(*text);
}

void clear_pair(std::pair<bool, std::string>* pair)
{
    if (pair) {
        pair->first = false;
        std::string().swap(pair->second);
    }
}
}
