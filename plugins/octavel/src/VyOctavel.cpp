// The named-index registry and the common base of an index.
#include "VyOctavel.h"

// Names indexes and looks them up through a list of plain pointers, reading names from the live
// objects, so a renamed index is found under its new name without being added again.
IndexBase::IndexBase() = default;
IndexBase::IndexBase(const IndexBase& other) : m_name(other.m_name) {}
IndexBase& IndexBase::operator=(const IndexBase& other)
{
    m_name = other.m_name;
    return *this;
}
IndexBase::~IndexBase() = default;

void IndexBase::SetIndexName(CString name) { m_name = name; }

CString IndexBase::GetIndexName() const { return m_name; }

VyOctavel::VyOctavel() = default;
VyOctavel::VyOctavel(const VyOctavel& other) : m_indexes(other.m_indexes) {}
VyOctavel& VyOctavel::operator=(const VyOctavel& other)
{
    m_indexes = other.m_indexes;
    return *this;
}
VyOctavel::~VyOctavel() = default;

bool VyOctavel::AddIndex(IndexBase* index)
{
    m_indexes.append(index);
    return true;
}

bool VyOctavel::RemoveIndex(IndexBase* index)
{
    const int at = m_indexes.find(index);
    // A pointer added twice takes two calls to remove: A, B, A becomes B, A.
    if (at >= 0)
        m_indexes.removeAt(at);
    return true;
}

bool VyOctavel::RemoveAllIndex()
{
    m_indexes.removeAll();
    return true;
}

bool VyOctavel::FindIndex(IndexBase*& found, CString name)
{
    for (int i = 0; i < m_indexes.length(); ++i) {
        IndexBase* index = m_indexes[i];
        // AddIndex accepts null, so null entries are skipped; any other entry is dereferenced and
        // must still be alive.
        if (index && index->GetIndexName().CompareNoCase(name) == 0) {
            found = index;
            return true;
        }
    }
    return false;
}
