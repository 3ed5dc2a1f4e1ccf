#pragma once
// One video engine instance: a camera's source, its frame thread, its published frames and its
// connection events. No widgets: views paint composeDisplay() when frameAvailable() arrives.
//
// Threads:
// - Every public member is called on the owner thread (the thread that created the object,
//   normally the GUI thread), except LastFrame(), CurrentState() and streamClockOriginNs(),
//   which any thread may call.
// - Each preview runs on its own frame thread (GrabberSession); decoding, effects, the motion
//   analyzer, burn-in overlays and the published-frame sinks run there (see FramePath.h for who
//   owns a frame).
// - Signals are emitted on the owner thread only, through queued calls. frameAvailable() is
//   coalesced: at most one is pending at a time, however fast frames arrive.
// - No call blocks on the network: StartPreview() returns at once; StopPreview(), Stop() and
//   the destructor abort the frame thread's waits and join it.
//
// Connection events: the first picture after StartPreview raises OnPreviewStarted (preceded by
// OnDeviceReconnected when the previous session had failed or lost its source). A failed
// connection or a lost stream raises OnDeviceLost and the engine goes down; the camera runtime
// decides when to try again. With AutoReconnect on, the engine instead raises
// OnDeviceReconnecting, stays "connecting" and retries by itself every AutoReconnectInterval.
// A camera that refuses the credentials raises OnAuthenticationNeeded before the loss event.
#include "engine/CaptureDevices.h"
#include "engine/FramePath.h"
#include "engine/LiveSound.h"
#include "engine/SourceSettings.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <atomic>
#include <memory>

namespace qv {

class GrabberSession;
class OnvifPtzController;
enum class SessionReport;

class TVideoGrabber : public QObject {
  Q_OBJECT

public:
  // Down is the idle state (stopped); Recording and Playing are set by the recorder and the
  // player, which run on top of the engine.
  enum class State { Down, Connecting, Previewing, Recording, Playing };
  Q_ENUM(State)

  explicit TVideoGrabber(QObject* parent = nullptr);
  ~TVideoGrabber() override;

  // --- source ---
  VideoSourceKind VideoSource() const { return source_; }
  void setVideoSource(VideoSourceKind kind) { source_ = kind; }
  // Capture devices: indexes into VideoDevices() and the chosen device's VideoSizes().
  int VideoDevice() const { return videoDevice_; }
  void setVideoDevice(int index) { videoDevice_ = index; }
  int VideoSize() const { return videoSize_; }
  void setVideoSize(int index) { videoSize_ = index; }
  QStringList VideoDevices() const;
  QStringList VideoSizes() const;  // of the device VideoDevice names
  int deviceIndexOf(const QString& name) const;
  void RefreshDevicesAndCompressorsLists();
  void setCaptureDeviceDirectory(const QString& dir) { deviceDir_ = dir; }

  // IP cameras. The address may end with ">buffer=0>lowdelay=1>vidsync=0".
  QString IPCameraURL() const { return url_; }
  void setIPCameraURL(const QString& url) { url_ = url; }
  // "HTTP_TVG" selects the engine's own HTTP camera client for http:// addresses.
  QString PlayerForcedCodec() const { return forcedCodec_; }
  void setPlayerForcedCodec(const QString& codec) { forcedCodec_ = codec; }
  // Opening is always asynchronous; the switch is kept for the callers that set it.
  bool OpenURLAsync() const { return openAsync_; }
  void setOpenURLAsync(bool on) { openAsync_ = on; }
  int IPCameraConnectionTimeout() const { return connectTimeoutMs_; }
  void setIPCameraConnectionTimeout(int ms) { connectTimeoutMs_ = qMax(1, ms); }
  int IPCameraReceiveTimeout() const { return receiveTimeoutMs_; }
  void setIPCameraReceiveTimeout(int ms) { receiveTimeoutMs_ = qMax(1, ms); }
  void SetIPCameraCredentials(const QString& userName, const QString& password);
  QString IPCameraUserName() const { return user_; }
  // Pictures per second fetched from a single-JPEG snapshot address.
  double SnapshotPollRate() const { return pollRate_; }
  void setSnapshotPollRate(double perSecond) { pollRate_ = qBound(0.1, perSecond, 100.0); }
  bool AutoReconnect() const { return autoReconnect_; }
  void setAutoReconnect(bool on) { autoReconnect_ = on; }
  int AutoReconnectInterval() const { return reconnectIntervalMs_; }
  void setAutoReconnectInterval(int ms) { reconnectIntervalMs_ = qMax(0, ms); }

  // --- calls ---
  // Starts the preview of the configured source (restarting a running one). False, quietly,
  // when there is nothing to open (no source, no address, a capture device that is gone).
  bool StartPreview();
  void StopPreview();
  void Stop();
  State CurrentState() const { return state_.load(); }
  // A copy of the latest published frame, full size; null when there is none.
  QImage LastFrame() const { return path_.latestFrame(); }
  // The picture a view shows at `target` size: zoom, display-only overlays, background.
  // Without zoom, a size asked for with requestDisplaySize() is served from the frame thread's
  // scaled picture (from the next frame on); anything else is scaled here.
  QImage composeDisplay(const QSize& target) const;
  // A view paints at `size` (device pixels): the frame thread scales each frame to it once for
  // every view of that size. Reference counted; release when the view hides or goes away.
  void requestDisplaySize(const QSize& size) { path_.requestDisplaySize(size); }
  void releaseDisplaySize(const QSize& size) { path_.releaseDisplaySize(size); }
  bool displaySizeRequested(const QSize& size) const { return path_.displaySizeRequested(size); }
  // The frame thread's picture of the latest frame at `size`; null when it scaled none.
  QImage scaledDisplayFrame(const QSize& size) const { return path_.scaledFrame(size); }
  QString lastError() const { return lastError_; }
  qint64 publishedFrameCount() const { return path_.publishedCount(); }
  qint64 streamClockOriginNs() const { return clockOrigin_.load(); }

  // --- picture ---
  QColor BackgroundColor() const { return background_; }
  void setBackgroundColor(const QColor& c) { background_ = c; }
  int ZoomCoeff() const { return zoom_; }
  void setZoomCoeff(int coeff) { zoom_ = coeff; }

  VideoProcessingSettings videoProcessing() const { return processing_; }
  void setVideoProcessing(const VideoProcessingSettings& settings);
  int VideoProcessing_Brightness() const { return processing_.brightness; }
  int VideoProcessing_Contrast() const { return processing_.contrast; }
  int VideoProcessing_Saturation() const { return processing_.saturation; }
  int VideoProcessing_Hue() const { return processing_.hue; }
  int VideoProcessing_Rotation() const { return processing_.rotation; }
  int VideoProcessing_Deinterlacing() const { return processing_.deinterlacing; }
  int VideoProcessing_Pixellization() const { return processing_.pixellization; }
  bool VideoProcessing_FlipHorizontal() const { return processing_.flipHorizontal; }
  bool VideoProcessing_FlipVertical() const { return processing_.flipVertical; }
  bool VideoProcessing_InvertColors() const { return processing_.invertColors; }
  bool VideoProcessing_GrayScale() const { return processing_.grayScale; }
  void setVideoProcessing_Brightness(int v);
  void setVideoProcessing_Contrast(int v);
  void setVideoProcessing_Saturation(int v);
  void setVideoProcessing_Hue(int v);
  void setVideoProcessing_Rotation(int v);
  void setVideoProcessing_Deinterlacing(int v);
  void setVideoProcessing_Pixellization(int v);
  void setVideoProcessing_FlipHorizontal(bool v);
  void setVideoProcessing_FlipVertical(bool v);
  void setVideoProcessing_InvertColors(bool v);
  void setVideoProcessing_GrayScale(bool v);

  // Overlay slots: images 0..4, texts 0..3. Out-of-range slots are ignored.
  const OverlaySet& overlays() const { return overlays_; }
  void setOverlays(const OverlaySet& overlays);
  void setImageOverlay(int slot, const ImageOverlay& overlay);
  void setTextOverlay(int slot, const TextOverlay& overlay);
  void setImageOverlayVisible(int slot, bool visible);
  void setTextOverlayVisible(int slot, bool visible);
  void setTextOverlayString(int slot, const QString& text);

  // --- sound ---
  // Plays the camera's sound (the audio stream of an RTSP or other FFmpeg source) on the
  // speakers. Returns the new state: switching on fails without a usable output device, and
  // sources without sound simply play nothing. The switch outlasts stops and reconnections.
  bool setAudioRendering(bool on);
  bool AudioRendering() const { return audioRendering_; }
  // Where the sound goes instead of the default speakers (tests count what arrives). Takes
  // effect the next time rendering is switched on.
  void setSoundOutputFactory(SoundOutputFactory factory) { sound_.setOutputFactory(std::move(factory)); }
  qint64 droppedSoundFrames() const { return sound_.droppedFrames(); }

  // --- hooks (see FramePath.h) ---
  void setMotionAnalyzer(FrameAnalyzer* analyzer) { path_.setAnalyzer(analyzer); }
  void addPublishedFrameSink(PublishedFrameSink* sink) { path_.addFrameSink(sink); }
  void removePublishedFrameSink(PublishedFrameSink* sink) { path_.removeFrameSink(sink); }
  void addAudioSink(AudioSink* sink) { path_.addAudioSink(sink); }
  void removeAudioSink(AudioSink* sink) { path_.removeAudioSink(sink); }
  // The recorder and the player say when they run, for CurrentState().
  void markRecording(bool on);
  void markPlaying(bool on);

  // --- pan, tilt and zoom of an onvif:// camera ---
  // A continuous move of the camera's first profile on "Pan", "Tilt" or "Zoom" with velocity
  // +/- SpeedRatio for DurationMs; the calls queue the request and return at once. Cameras that
  // are not onvif:// addresses, or have no PTZ service, ignore them.
  void ONVIFPTZStartMove(const QString& PTZType, bool OppositeDirection, double SpeedRatio,
                         int DurationMs);
  void ONVIFPTZStopMove(const QString& PTZType);

signals:
  void OnAuthenticationNeeded();
  void OnDeviceLost();
  void OnDeviceReconnecting();
  void OnDeviceReconnected();
  void OnPreviewStarted();
  void frameAvailable();
  void stateChanged(qv::TVideoGrabber::State state);

private:
  void onSessionReport(quint64 session, SessionReport report, const QString& error);
  void endSession();
  void updateState();
  bool buildSourceSettings(SourceSettings& out);
  void pushProcessing();

  // source properties
  VideoSourceKind source_ = VideoSourceKind::None;
  int videoDevice_ = -1;
  int videoSize_ = -1;
  QString deviceDir_ = QStringLiteral("/dev");
  QList<CaptureDevice> devices_;
  bool devicesListed_ = false;
  QString url_;
  QString forcedCodec_;
  bool openAsync_ = true;
  int connectTimeoutMs_ = 15000;
  int receiveTimeoutMs_ = 30000;
  QString user_;
  QString password_;
  double pollRate_ = 10.0;
  bool autoReconnect_ = false;
  int reconnectIntervalMs_ = 10000;

  // picture
  QColor background_ = QColor(34, 34, 34);
  int zoom_ = 1000;
  VideoProcessingSettings processing_;
  OverlaySet overlays_;

  // runtime
  mutable FramePath path_;  // composeDisplay marks the display sizes it is asked for
  LiveSound sound_;  // registered with path_ while audioRendering_
  bool audioRendering_ = false;
  std::unique_ptr<GrabberSession> session_;
  OnvifPtzController* ptzController();
  std::unique_ptr<OnvifPtzController> ptz_;
  QString ptzKey_;  // address and user the controller was made for
  quint64 sessionId_ = 0;
  bool sessionRunning_ = false;
  bool streaming_ = false;
  bool failedBefore_ = false;
  bool recording_ = false;
  bool playing_ = false;
  QString lastError_;
  std::atomic<State> state_{State::Down};
  std::atomic<bool> framePending_{false};
  std::atomic<qint64> clockOrigin_{0};
};

// One display size asked of one engine by a view (owner thread); changing, clearing or
// destroying it releases the previous request. An engine that went away needs no release.
class DisplaySizeRequest {
public:
  DisplaySizeRequest() = default;
  DisplaySizeRequest(const DisplaySizeRequest&) = delete;
  DisplaySizeRequest& operator=(const DisplaySizeRequest&) = delete;
  ~DisplaySizeRequest() { clear(); }
  // A null grabber or an empty size asks for nothing.
  void set(TVideoGrabber* grabber, QSize size);
  void clear() { set(nullptr, QSize()); }
  QSize size() const { return m_grabber ? m_size : QSize(); }

private:
  QPointer<TVideoGrabber> m_grabber;
  QSize m_size;
};

}  // namespace qv
