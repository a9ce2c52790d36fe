/**
 * Cameras the way a Java program wants them, on top of the raw API of
 * {@link KxCameraControlWrapper.KxCameraControl}: {@link KxCameraControlWrapper.camera.Camera}
 * lists, opens and closes cameras, reads and writes their features with their types, grabs
 * {@link KxCameraControlWrapper.camera.Frame}s that own their pixels and turn into
 * {@link java.awt.image.BufferedImage}s, streams frames, reports events and losses, and reconnects.
 * Failures throw the unchecked {@link KxCameraControlWrapper.camera.CameraException}, whose
 * status {@link KxCameraControlWrapper.KxStatus} puts in words.
 *
 * <pre>{@code
 * for (CameraInfo c : Camera.list())
 *     System.out.println(c.serialNumber() + " " + c.modelName() + " at " + c.address());
 * try (Camera camera = Camera.open("GE0001");
 *      FrameStream frames = camera.stream(frame -> queue.offer(frame))) {
 *     Thread.sleep(1000);
 * }
 * }</pre>
 */
package KxCameraControlWrapper.camera;
