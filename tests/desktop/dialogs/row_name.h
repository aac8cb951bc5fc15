#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

// The ctest name of a table row: its name field, other characters than
// letters and digits made "_".
template <class Case>
std::string RowName(const ::testing::TestParamInfo<Case> &info)
{
    std::string name = info.param.name;
    for (char &c : name)
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}
