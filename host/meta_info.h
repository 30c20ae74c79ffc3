// Column type of a row: 70 number, 75 integer, anything else text.
#pragma once

class MetaInfo {
public:
    MetaInfo() = default;
    MetaInfo(int type, int subType) : type(type), subType(subType) {}
    int type = -1;
    int subType = -1;
    bool operator==(const MetaInfo& o) const { return type == o.type && subType == o.subType; }
    bool operator!=(const MetaInfo& o) const { return !(*this == o); }
};
