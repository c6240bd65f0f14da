// Copying a scanned folder into a new container of the service, in batches of 50 files, one request
// after another; each batch is encoded while the one before it is on its way.
import {
  BULK_UPLOAD_BATCH,
  bulkUploadBody,
  createImportContainer,
  insertLocalRepositoryRecord,
  uploadFilesBatch,
  type BulkFile,
} from '../../services';
import { bytesToBase64 } from './base64';
import type { ImportScan } from './importScan';

export interface ImportedRepository {
  id: string;
  name: string;
  containerId: string;
}

export type ProgressReport = (progress: number, text?: string) => void;

export async function importFolder(scan: ImportScan, report: ProgressReport): Promise<ImportedRepository> {
  report(0, 'Creating container...');
  const containerId = await createImportContainer(scan.name);
  report(0.1);

  const total = scan.files.length;
  const batches = Math.ceil(total / BULK_UPLOAD_BATCH);
  const batchFiles = (i: number) => scan.files.slice((i - 1) * BULK_UPLOAD_BATCH, i * BULK_UPLOAD_BATCH);
  const encode = (i: number) =>
    bulkUploadBody(batchFiles(i).map((f): BulkFile => ({ path: f.path, content: bytesToBase64(f.content), encoding: 'base64' })));
  let sent = 0;
  let body = batches > 0 ? encode(1) : null;
  for (let i = 1; i <= batches; i++) {
    report(0.1 + 0.85 * (sent / total), `Uploading files (${i}/${batches})...`);
    const upload = uploadFilesBatch(containerId, body!, i);
    // The next batch is encoded while this one is sent and written.
    body = i < batches ? encode(i + 1) : null;
    await upload;
    sent += batchFiles(i).length;
    report(0.1 + 0.85 * (sent / total));
  }

  report(0.95, 'Finalizing...');
  const id = await insertLocalRepositoryRecord({
    name: scan.name,
    path: `container://${containerId}`,
    isGitRepo: scan.isGitRepo,
    containerId,
  });
  report(1, 'Done!');
  return { id, name: scan.name, containerId };
}
