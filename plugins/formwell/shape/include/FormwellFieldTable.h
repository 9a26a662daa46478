#pragma once
// A shape class whose fields are filed and copied from one declaration
// names formwell::FieldTable<Class> its friend; the table itself lives
// beside the class's code.
namespace formwell {
template <class C> struct FieldTable;
} // namespace formwell
