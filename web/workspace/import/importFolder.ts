// Copying a scanned folder into a new container of the service, in batches of 50 files.
import {
  BULK_UPLOAD_BATCH,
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
  let sent = 0;
  for (let i = 1; i <= batches; i++) {
    report(0.1 + 0.85 * (sent / total), `Uploading files (${i}/${batches})...`);
    const batch = scan.files.slice(sent, sent + BULK_UPLOAD_BATCH);
    const records: BulkFile[] = batch.map((f) => ({ path: f.path, content: bytesToBase64(f.content), encoding: 'base64' }));
    await uploadFilesBatch(containerId, records, i);
    sent += batch.length;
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
