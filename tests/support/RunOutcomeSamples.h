#pragma once

#include <string>
#include <vector>

#include "engine/RunOutcome.h"

// One report of each reason a run tells its host, and one question of each kind it asks, as a run makes
// them, each named: the cases of a table of how a host words them.
struct CSampleReport
{
    std::string strName;
    CRunReport report;
};
struct CSampleQuestion
{
    std::string strName;
    CRunQuestion question;
};

std::vector<CSampleReport> SampleReports();
std::vector<CSampleQuestion> SampleQuestions();
