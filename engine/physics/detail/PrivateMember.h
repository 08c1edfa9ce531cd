#pragma once
// Reading a member Bullet keeps private, without a getter. An explicit instantiation may name
// private members (the one place C++ allows it): `template struct Expose<Tag, &Class::member>;`
// makes `object.*MemberOf(Tag{})` that member, where Tag, declared in namespace private_member
// (where the friend function lives) with a name no other file uses, is
//     struct Tag : MemberTag<Class, Type> { friend Type MemberOf(Tag); };
// A Bullet upgrade that renames the member fails to compile there, not silently.

namespace engine::physics_detail::private_member {

template <typename Tag, typename Tag::Type kMember>
struct Expose {
    friend typename Tag::Type MemberOf(Tag) { return kMember; }
};

template <typename Class, typename T>
struct MemberTag {
    using Type = T Class::*;
};

}  // namespace engine::physics_detail::private_member
