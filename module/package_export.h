#pragma once
// The package is built with hidden symbols; what the host and the tests reach by name is
// marked with ATE_PACKAGE_API.
#define ATE_PACKAGE_API __attribute__((visibility("default")))
