#pragma once
// Arrays of pointers that own what they point to.

// Deletes every element of an array of owned pointers and empties it.
template <class Array> void freeElements(Array& array)
{
    for (int i = 0; i < array.length(); ++i)
        delete array[i];
    array.setLogicalLength(0);
}
