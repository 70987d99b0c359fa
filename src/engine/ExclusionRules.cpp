#include "engine/ExclusionRules.h"

CExclusionRules CExclusionRules::Parse(std::string_view text, std::vector<CBadLine>* bad)
{
    CExclusionRules rules;
    int number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end;
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        std::string why;
        CIgnorePattern pattern = CIgnorePattern::Parse(line, &why);
        if (!why.empty() && bad != nullptr)
            bad->push_back({number, std::string(line), why});
        if (!pattern.IsEmpty())
            rules.m_rules.push_back({std::move(pattern), number});
    }
    return rules;
}

const CExclusionRules::CRule* CExclusionRules::Deciding(std::string_view relative, bool isFolder) const
{
    for (auto rule = m_rules.rbegin(); rule != m_rules.rend(); ++rule) {
        if (rule->pattern.Matches(relative, isFolder))
            return &*rule;
    }
    return nullptr;
}

bool CExclusionRules::LeavesOut(std::string_view relative, bool isFolder) const
{
    const CRule* rule = Deciding(relative, isFolder);
    return rule != nullptr && !rule->pattern.TakesBack();
}

int CExclusionRules::DecidingLine(std::string_view relative, bool isFolder) const
{
    const CRule* rule = Deciding(relative, isFolder);
    return rule != nullptr ? rule->nLine : 0;
}
