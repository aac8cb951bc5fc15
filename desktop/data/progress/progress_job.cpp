/*
 * Gives every job its own status, made with the job and freed with it.
 */
#include "desktop/data/progress/progress_job.h"

TVBaseProgress::TVBaseProgress() : m_status(std::make_unique<TVProgressStatus>()) {}

TVBaseProgress::~TVBaseProgress() = default;
