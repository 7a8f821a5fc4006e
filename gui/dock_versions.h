// An object's versions of itself per class while docking changes its class.
#pragma once

// Object n turns from class from into class to: the properties it holds that
// class to lacks (and those in reset, which the change leaves behind) are
// kept as its version of class from and read their defaults; its version of
// class to, kept from an earlier change, gives back what it does not hold now.
void dock_versions_swap(int n, int from, int to, const int* reset = nullptr, int reset_count = 0);
