/*
 * Declares the provider through which the transcription notifier is obtained.
 */
#pragma once

#include "features/transcription/providers/transcription_notifier.h"
#include "shared/registry/registry.h"

extern const NotifierProvider<TranscriptionNotifier> transcriptionNotifierProvider;
