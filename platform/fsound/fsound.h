#pragma once

// Our stand-in for the sound library the game was written against: the FSOUND
// calls the sound manager makes, with the meanings it relies on. Handles are
// opaque (null is failure); channels are small integers (-1 is failure, and -1
// as an argument asks for any free channel). Calls that report success answer
// bool; FSOUND_GetError tells why the last call failed.
//
// The calls go to the installed back end (fsound::install_backend): by default
// the real one over OpenAL Soft and libsndfile. Every call is safe against the
// layer's own streaming thread and against any other thread.

struct FSOUND_SAMPLE;
struct FSOUND_STREAM;

// Channel argument: any free channel.
constexpr int FSOUND_FREE = -1;
// Open modes: a positioned 3D sound (played mono) or a plain 2D sound.
constexpr unsigned FSOUND_HW3D = 0x1000;
constexpr unsigned FSOUND_2D = 0x2000;
// Loop modes: play once, or loop the whole sample.
constexpr unsigned FSOUND_LOOP_OFF = 1;
constexpr unsigned FSOUND_LOOP_NORMAL = 2;
// Output selection: pick automatically.
constexpr int FSOUND_OUTPUT_AUTODETECT = -1;

// FSOUND_GetError codes.
enum FSOUND_ERRORS {
    FMOD_ERR_NONE = 0,
    FMOD_ERR_BUSY = 1,
    FMOD_ERR_UNINITIALIZED = 2,
    FMOD_ERR_INIT = 3,
    FMOD_ERR_ALLOCATED = 4,
    FMOD_ERR_PLAY = 5,
    FMOD_ERR_OUTPUT_FORMAT = 6,
    FMOD_ERR_COOPERATIVELEVEL = 7,
    FMOD_ERR_CREATEBUFFER = 8,
    FMOD_ERR_FILE_NOTFOUND = 9,
    FMOD_ERR_FILE_FORMAT = 10,
    FMOD_ERR_FILE_BAD = 11,
    FMOD_ERR_MEMORY = 12,
    FMOD_ERR_VERSION = 13,
    FMOD_ERR_INVALID_PARAM = 14,
    FMOD_ERR_NO_EAX = 15,
    FMOD_ERR_NO_EAX2 = 16,
    FMOD_ERR_CHANNEL_ALLOC = 17,
    FMOD_ERR_RECORD = 18,
    FMOD_ERR_MEDIAPLAYER = 19,
};

// Called on the layer's streaming thread when a stream ends by itself; the
// result is ignored.
using FSOUND_STREAMCALLBACK = bool (*)(FSOUND_STREAM* stream, void* buffer, int length, void* user_data);

bool FSOUND_SetOutput(int output);
bool FSOUND_SetDriver(int driver);
bool FSOUND_SetMinHardwareChannels(int count);
// Opens the output device with channels channels; without a device it fails
// with FMOD_ERR_INIT.
bool FSOUND_Init(int mixing_rate, int channels, unsigned flags);
// Stops everything and frees every sample and stream.
void FSOUND_Close();
int FSOUND_GetError();

// Listener: units per metre, distance attenuation scale and Doppler scale.
void FSOUND_3D_Listener_SetDistanceFactor(float scale);
void FSOUND_3D_Listener_SetRolloffFactor(float scale);
void FSOUND_3D_Listener_SetDopplerFactor(float scale);
// position and velocity point to three floats each (null keeps the old value).
void FSOUND_3D_Listener_SetAttributes(const float* position, const float* velocity, float forward_x, float forward_y,
                                      float forward_z, float up_x, float up_y, float up_z);
// Applies the 3D settings made since the last update.
void FSOUND_3D_Update();

// Loads a whole file as a sample (3D samples are mixed down to mono); null when
// the file is missing (FMOD_ERR_FILE_NOTFOUND) or cannot be decoded.
FSOUND_SAMPLE* FSOUND_Sample_Load(int index, const char* file_name, unsigned mode, int offset);
void FSOUND_Sample_Free(FSOUND_SAMPLE* sample);
// Default frequency (Hz, the file's rate), volume (0..255), pan and priority;
// null pointers are skipped.
bool FSOUND_Sample_GetDefaults(FSOUND_SAMPLE* sample, int* frequency, int* volume, int* pan, int* priority);
// -1 leaves a value as it is.
bool FSOUND_Sample_SetDefaults(FSOUND_SAMPLE* sample, int frequency, int volume, int pan, int priority);
bool FSOUND_Sample_SetLoopMode(FSOUND_SAMPLE* sample, unsigned mode);
bool FSOUND_Sample_SetMinMaxDistance(FSOUND_SAMPLE* sample, float minimum, float maximum);
// Length in sample frames.
unsigned FSOUND_Sample_GetLength(FSOUND_SAMPLE* sample);

// Starts a sample on channel (or any free one); answers the channel or -1.
// With no free channel the lowest-priority playing channel below the sample's
// priority is taken, else -1 with FMOD_ERR_CHANNEL_ALLOC.
int FSOUND_PlaySound(int channel, FSOUND_SAMPLE* sample);
bool FSOUND_StopSound(int channel);
// The sample last started on the channel, also after it ended; null when none.
FSOUND_SAMPLE* FSOUND_GetCurrentSample(int channel);
bool FSOUND_SetPriority(int channel, int priority);
// Playback rate in Hz, relative to the sample's default frequency.
bool FSOUND_SetFrequency(int channel, int frequency);
// 0..255, a linear gain.
bool FSOUND_SetVolume(int channel, int volume);
bool FSOUND_3D_SetAttributes(int channel, const float* position, const float* velocity);

// Opens a file for streaming (decoded bit by bit while it plays); null on failure.
FSOUND_STREAM* FSOUND_Stream_OpenFile(const char* file_name, unsigned mode, int length);
bool FSOUND_Stream_Close(FSOUND_STREAM* stream);
// Starts the stream from its beginning; answers the channel or -1.
int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream);
// Stops playback; the stream stays open.
bool FSOUND_Stream_Stop(FSOUND_STREAM* stream);
// The identity the stream's channel reports through FSOUND_GetCurrentSample.
FSOUND_SAMPLE* FSOUND_Stream_GetSample(FSOUND_STREAM* stream);
int FSOUND_Stream_GetLengthMs(FSOUND_STREAM* stream);
bool FSOUND_Stream_SetEndCallback(FSOUND_STREAM* stream, FSOUND_STREAMCALLBACK callback, void* user_data);

namespace fsound {

class Backend;

// Makes backend (not owned) receive every FSOUND call; null goes back to the
// real back end. Install before FSOUND_Init and withdraw after FSOUND_Close.
void install_backend(Backend* backend) noexcept;

}  // namespace fsound
